/*
 * Covers the pedal path from MIDI message to command. MidiPresses turns single messages into
 * presses, MidiJudge does the same for messages from several inputs and drops repeats, and
 * PedalMappings maps a press's trigger to one command and keeps the mappings in a text file in a
 * folder. Most tests run their steps in order on one object, since each step depends on the state
 * the earlier ones left.
 */
#include "pedals/MidiJudge.h"
#include "pedals/MidiPresses.h"
#include "pedals/PedalMappings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Kind = MidiTrigger::Kind;
using Command = PanelCommands::Command;

// Gives the text the step tables compare with, "none" when there is no press.
juce::String describe (std::optional<MidiTrigger> trigger)
{
    return trigger.has_value() ? trigger->describe() : juce::String ("none");
}
} // namespace

TEST (MidiPresses, OnePressPerPedalPressWhateverItSendsOnRelease)
{
    struct Step
    {
        const char* what;
        std::vector<juce::uint8> bytes;
        const char* press; // its description, "none" for no press
    };

    // One input, in order: the controllers' last values carry from step to step.
    const Step steps[] = {
        { "CC 22 down (127)", { 0xb0, 22, 127 }, "CC 22 ch 1" },
        { "CC 22 up (0)", { 0xb0, 22, 0 }, "none" },
        { "CC 22 down again", { 0xb0, 22, 127 }, "CC 22 ch 1" },
        { "CC 22 wobbling above 64", { 0xb0, 22, 100 }, "none" },
        { "CC 22 to 63", { 0xb0, 22, 63 }, "none" },
        { "CC 22 to 64: rising through", { 0xb0, 22, 64 }, "CC 22 ch 1" },
        { "another controller, first value high", { 0xb5, 64, 90 }, "CC 64 ch 6" },
        { "first value low", { 0xb0, 23, 10 }, "none" },
        { "Note On, velocity 1", { 0x99, 36, 1 }, "Note C1 ch 10" },
        { "Note On, velocity 127", { 0x99, 36, 127 }, "Note C1 ch 10" },
        { "Note On, velocity 0: a release", { 0x99, 36, 0 }, "none" },
        { "Note Off", { 0x89, 36, 64 }, "none" },
        { "middle C", { 0x90, 60, 100 }, "Note C3 ch 1" },
        { "Program Change", { 0xcf, 5 }, "Program 5 ch 16" },
        { "pitch bend", { 0xe0, 0, 64 }, "none" },
        { "aftertouch", { 0xa0, 60, 100 }, "none" },
        { "a data byte where the status should be", { 0x22, 22, 127 }, "none" },
        { "a Note On cut short", { 0x90, 60 }, "none" },
        { "a controller cut short", { 0xb0, 24 }, "none" },
        { "nothing", {}, "none" },
    };

    // One object for all steps. A controller counts on rising from 63 to 64, or on a high first
    // value (90) but not a low one (10); each Note On above velocity 0 counts even with no release
    // between; a Program Change counts. The channel is the status's low nibble plus one: 0xb5
    // gives 6 and 0xcf gives 16. Note 36 is C1 and 60 is C3.
    MidiPresses presses;

    for (const auto& step : steps)
        EXPECT_EQ (describe (presses.pressOf (step.bytes.data(), (int) step.bytes.size())), step.press) << step.what;

    // Unplugged and plugged back: a controller left down counts again at its next press.
    presses.forget();
    // After forget() this counts, though the last value seen for CC 22 was already 64 or more.
    const juce::uint8 down[] = { 0xb0, 22, 127 };
    EXPECT_EQ (describe (presses.pressOf (down, 3)), "CC 22 ch 1");
}

TEST (PedalMappings, APedalGivesOneCommandAndMovesWhenLearnedForAnother)
{
    // Triggers are matched on kind, channel and number together, as the "another channel" and
    // "another kind" checks show.
    const MidiTrigger cc22 { Kind::controller, 1, 22 }, note36 { Kind::note, 10, 36 };
    PedalMappings mappings;

    EXPECT_EQ (mappings.commandFor (cc22), Command::none) << "nothing mapped: nothing fires";

    mappings.learn (Command::playNext, cc22);
    mappings.learn (Command::stop, note36);
    EXPECT_EQ (mappings.commandFor (cc22), Command::playNext);
    EXPECT_EQ (mappings.commandFor (note36), Command::stop);
    EXPECT_EQ (mappings.commandFor ({ Kind::controller, 2, 22 }), Command::none) << "another channel";
    EXPECT_EQ (mappings.commandFor ({ Kind::note, 10, 22 }), Command::none) << "another kind";

    // Learning cc22 for Play moves it: Play Next loses its trigger.
    mappings.learn (Command::play, cc22);
    EXPECT_EQ (mappings.commandFor (cc22), Command::play);
    EXPECT_FALSE (mappings.triggerFor (Command::playNext).has_value()) << "moved, not shared";

    // Play takes note36 from Stop and lets cc22 go, so each trigger has one command and each
    // command one trigger.
    mappings.learn (Command::play, note36);
    EXPECT_EQ (mappings.commandFor (cc22), Command::none) << "a command has one pedal";

    // Clearing Play frees note36; Stop lost it earlier, so nothing is mapped to it.
    mappings.clear (Command::play);
    EXPECT_EQ (mappings.commandFor (note36), Command::none);
    EXPECT_EQ (PanelCommands::nameOf (Command::playNext), "Play Next");
}

TEST (PedalMappings, TheFileKeepsThemAndADamagedOneGivesOnlyWhatReadsWell)
{
    PedalMappings mappings;
    mappings.learn (Command::playNext, { Kind::controller, 1, 22 });
    mappings.learn (Command::stop, { Kind::note, 10, 36 });
    mappings.learn (Command::selectPrev, { Kind::program, 16, 127 });
    // One line per mapping, "command kind channel number", with kinds "cc", "note" and "program";
    // the lines do not follow the order the mappings were learned in.
    EXPECT_EQ (mappings.fileText(), "stop note 10 36\nselectPrev program 16 127\nplayNext cc 1 22\n");

    struct Case
    {
        const char* what;
        const char* text;
        const char* expected; // the file text of what was read
    };

    // The out-of-range case rejects channels 0 and 17, numbers 128 and -1, and a number too large
    // for an int; bad lines are dropped and good ones kept.
    const Case cases[] = {
        { "its own text", "stop note 10 36\nselectPrev program 16 127\nplayNext cc 1 22\n",
            "stop note 10 36\nselectPrev program 16 127\nplayNext cc 1 22\n" },
        { "empty", "", "" },
        { "unknown actions and kinds", "jump cc 1 22\nplay pitch 1 2\nplayNext cc 1 22\n", "playNext cc 1 22\n" },
        { "out of range",
            "play cc 0 22\npause cc 17 1\nstop note 1 128\nplayNext cc 1 -1\nplayPrev cc 1 999999999999\n", "" },
        { "extra or missing words", "play cc 1\npause cc 1 2 3\nstop\n", "" },
        { "CR LF and spaces", "  play   cc 1 5 \r\n", "play cc 1 5\n" },
        { "the same pedal twice: the later wins", "play cc 1 5\npause cc 1 5\n", "pause cc 1 5\n" },
        { "binary", "\x01\x02\xff\xfe play cc 1 5\n", "" },
    };

    for (const auto& c : cases)
    {
        // createTempFile gives a path not yet on disk, which is made into the folder the mapping
        // file goes in.
        auto folder = juce::File::createTempFile ("pedals");
        folder.createDirectory();
        PedalMappings::fileIn (folder).replaceWithData (c.text, strlen (c.text));
        EXPECT_EQ (PedalMappings::load (folder).fileText(), c.expected) << c.what;
        folder.deleteRecursively();
    }

    // Saved and read back; no file at all is no mapping.
    auto folder = juce::File::createTempFile ("pedals");
    EXPECT_EQ (PedalMappings::load (folder), PedalMappings());
    ASSERT_TRUE (mappings.save (folder).wasOk());
    EXPECT_EQ (PedalMappings::load (folder), mappings);

    // Not saved (a folder where the file goes, which even root cannot replace): the reason is
    // given, and the file's place is left as it was.
    PedalMappings::fileIn (folder).deleteFile();
    // Deleting the file and creating a child under its name turns the file's place into a folder,
    // so the save must fail.
    PedalMappings::fileIn (folder).getChildFile ("inside").create();
    const auto failed = mappings.save (folder);
    EXPECT_TRUE (failed.failed());
    EXPECT_TRUE (failed.getErrorMessage().contains ("PedalMappings.txt is a folder")) << failed.getErrorMessage();
    EXPECT_TRUE (PedalMappings::fileIn (folder).getChildFile ("inside").existsAsFile());
    folder.deleteRecursively();
}

TEST (MidiJudge, APressFromTwoInputsOrABouncingSwitchWithin30MsIsOnePress)
{
    // Controller messages on channel 1, and Note On on channel 10 at velocity 100, each 3 bytes
    // long.
    const auto cc = [] (int number, int value) {
        return MidiStream::Message { { 0xb0, (juce::uint8) number, (juce::uint8) value }, 3 };
    };
    const auto note = [] (int number) { return MidiStream::Message { { 0x99, (juce::uint8) number, 100 }, 3 }; };

    struct Step
    {
        const char* what;
        const char* input;
        MidiStream::Message message;
        double atMs;
        const char* press;
    };

    // In order, on one judge: each input's controllers and the last press carry on.
    const Step steps[] = {
        { "CC 22 down on the pedal", "pedal", cc (22, 127), 0.0, "CC 22 ch 1" },
        { "the same through another program, 4 ms later", "bridge", cc (22, 127), 4.0, "none" },
        { "up on both", "pedal", cc (22, 0), 60.0, "none" },
        { "", "bridge", cc (22, 0), 61.0, "none" },
        { "down again 100 ms on", "pedal", cc (22, 127), 100.0, "CC 22 ch 1" },
        { "the bridge's copy of it", "bridge", cc (22, 127), 103.0, "none" },
        { "a note: Stop, say", "pedal", note (36), 200.0, "Note C1 ch 10" },
        { "its switch bouncing 8 ms later", "pedal", note (36), 208.0, "none" },
        { "and at 29 ms", "pedal", note (36), 229.0, "none" },
        { "pressed again at 30 ms", "pedal", note (36), 230.0, "Note C1 ch 10" },
        { "another pedal at once is its own press", "pedal", note (38), 231.0, "Note D1 ch 10" },
        { "the first pedal again, 5 ms after another one", "pedal", note (36), 236.0, "Note C1 ch 10" },
    };

    // Only the last press is compared: a repeat of its trigger within 30 ms is dropped, whatever
    // input it came on. At 230 note 36 counts, 30 ms after the press at 200 though only 22 ms
    // after the bounce at 208. At 236 it counts again, since the note 38 at 231 had become the
    // last press.
    MidiJudge judge;

    for (const auto& step : steps)
    {
        const auto verdict = judge.judge (step.input, step.message, step.atMs);
        EXPECT_EQ (describe (verdict.press), step.press) << step.what << " at " << step.atMs;
        // showText stays false until setWatching (true).
        EXPECT_FALSE (verdict.showText) << "nobody watches";
    }

    // An input that went forgets its controllers: a pedal pulled while held counts at its
    // first press after it is back.
    judge.judge ("pedal", cc (40, 127), 1000.0);
    // The same input sending 127 again is no rise, so no press.
    EXPECT_EQ (describe (judge.judge ("pedal", cc (40, 127), 2000.0).press), "none") << "still held";
    judge.forgetInput ("pedal");
    // forgetInput drops that input's controller values, so the same 127 is a press again.
    EXPECT_EQ (describe (judge.judge ("pedal", cc (40, 127), 3000.0).press), "CC 40 ch 1") << "plugged back";

    judge.setWatching (true);
    EXPECT_TRUE (judge.judge ("pedal", cc (40, 0), 4000.0).showText) << "the overlay watches";
    EXPECT_EQ (MidiJudge::describe (cc (22, 127)), "CC 22 = 127, ch 1");
}
