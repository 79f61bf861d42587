/*
 * Checks the MIDI side of pedals. MidiPresses turns raw message bytes into at most one trigger per
 * pedal press, remembering each controller's last value between messages. PedalMappings links each
 * trigger to one command and keeps those links in a text file in a folder. The press test feeds
 * one input in sequence, so its steps depend on one another; the mapping tests learn, clear, save
 * and load.
 */
#include "show/MidiPresses.h"
#include "show/PedalMappings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using Kind = MidiTrigger::Kind;
using Command = ShowCommands::Command;

// Turns an empty result into "none", so expected presses can be written as text.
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

    MidiPresses presses;

    // A controller counts only when it crosses from below 64 to 64 or more, or when its first
    // value is already high: 127, 100, 63, 64 gives presses at 127 and 64 only. Every Note On with
    // non-zero velocity counts, even when repeated. Velocity 0, Note Off, pitch bend, aftertouch
    // and cut-short messages do not count. Channels print as the low nibble plus one: 0xb5 is ch
    // 6, 0xcf is ch 16.
    for (const auto& step : steps)
        EXPECT_EQ (describe (presses.pressOf (step.bytes.data(), (int) step.bytes.size())), step.press) << step.what;

    // Unplugged and plugged back: a controller left down counts again at its next press.
    presses.forget();
    const juce::uint8 down[] = { 0xb0, 22, 127 };
    // CC 22 was last at 64, so without forget this 127 would be no crossing and no press.
    EXPECT_EQ (describe (presses.pressOf (down, 3)), "CC 22 ch 1");
}

TEST (PedalMappings, APedalGivesOneCommandAndMovesWhenLearnedForAnother)
{
    // Triggers match only when kind, channel and number all agree, as the two lookups with a
    // changed channel or kind show.
    const MidiTrigger cc22 { Kind::controller, 1, 22 }, note36 { Kind::note, 10, 36 };
    PedalMappings mappings;

    EXPECT_EQ (mappings.commandFor (cc22), Command::none) << "nothing mapped: nothing fires";

    mappings.learn (Command::playNext, cc22);
    mappings.learn (Command::stop, note36);
    EXPECT_EQ (mappings.commandFor (cc22), Command::playNext);
    EXPECT_EQ (mappings.commandFor (note36), Command::stop);
    EXPECT_EQ (mappings.commandFor ({ Kind::controller, 2, 22 }), Command::none) << "another channel";
    EXPECT_EQ (mappings.commandFor ({ Kind::note, 10, 22 }), Command::none) << "another kind";

    // Learning moves a trigger: it leaves playNext, which the next check expects to have no
    // trigger.
    mappings.learn (Command::play, cc22);
    EXPECT_EQ (mappings.commandFor (cc22), Command::play);
    EXPECT_FALSE (mappings.triggerFor (Command::playNext).has_value()) << "moved, not shared";

    // A command keeps one trigger, so play's new note36 replaces cc22, which then fires nothing.
    // note36 also stops firing stop, since clearing play leaves note36 with no command.
    mappings.learn (Command::play, note36);
    EXPECT_EQ (mappings.commandFor (cc22), Command::none) << "a command has one pedal";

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
    // One line per mapping, "command kind channel number", in an order that is not the order
    // learned; a controller is written as "cc".
    EXPECT_EQ (mappings.fileText(), "stop note 10 36\nselectPrev program 16 127\nplayNext cc 1 22\n");

    struct Case
    {
        const char* what;
        const char* text;
        const char* expected; // the file text of what was read
    };

    // Lines are dropped one by one when the channel is outside 1 to 16, the number is 128, -1 or
    // too large, the word count is wrong, a name is unknown or stray bytes appear. CR LF and extra
    // spaces are accepted.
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
        // createTempFile gives a path that does not exist yet; it is made a directory so fileIn
        // has a folder to point into.
        auto folder = juce::File::createTempFile ("pedals");
        folder.createDirectory();
        PedalMappings::fileIn (folder).replaceWithData (c.text, strlen (c.text));
        EXPECT_EQ (PedalMappings::load (folder).fileText(), c.expected) << c.what;
        folder.deleteRecursively();
    }

    // Saved and read back; no file at all is no mapping.
    auto folder = juce::File::createTempFile ("pedals");
    // This folder was never created, so load finds no file and gives empty mappings; save is still
    // expected to succeed.
    EXPECT_EQ (PedalMappings::load (folder), PedalMappings());
    ASSERT_TRUE (mappings.save (folder));
    EXPECT_EQ (PedalMappings::load (folder), mappings);
    folder.deleteRecursively();
}
