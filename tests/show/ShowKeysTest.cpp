#include "show/ShowKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

using Command = ShowCommands::Command;

TEST (ShowKeys, EachKeyGivesItsCommandWhateverTheLayoutMakesOfItWithShift)
{
    using KeyPress = juce::KeyPress;

    const std::pair<int, Command> cases[] = {
        { KeyPress::rightKey, Command::playNext },
        { KeyPress::pageDownKey, Command::playNext }, // a page-turner pedal
        { KeyPress::leftKey, Command::playPrev },
        { KeyPress::pageUpKey, Command::playPrev },
        { KeyPress::spaceKey, Command::stop },
        { KeyPress::upKey, Command::selectPrev },
        { KeyPress::downKey, Command::selectNext },
        { '.', Command::pause },
        { ',', Command::play },
        // What Shift makes of "," and "." on one layout or another, and the ISO key beside the
        // left Shift, whose own character is "<": none of them is a command key.
        { '<', Command::none },
        { '>', Command::none },
        { ';', Command::none },
        { ':', Command::none },
        { 'x', Command::none },
        { KeyPress::returnKey, Command::none },
    };

    for (auto [keyCode, command] : cases)
        EXPECT_EQ (ShowKeys::commandFor (keyCode), command) << KeyPress (keyCode).getTextDescription();

    for (auto command : { Command::play, Command::pause, Command::stop, Command::playPrev, Command::playNext })
        EXPECT_FALSE (ShowKeys::repeats (command)) << (int) command;

    EXPECT_TRUE (ShowKeys::repeats (Command::selectPrev));
    EXPECT_TRUE (ShowKeys::repeats (Command::selectNext));
}

TEST (ShowKeys, AHeldKeysRepeatsAreNotNewPresses)
{
    std::set<int> down;
    ShowKeys keys ([&] (int keyCode) { return down.count (keyCode) > 0; });
    const int right = juce::KeyPress::rightKey, space = juce::KeyPress::spaceKey;

    struct Step
    {
        const char* what;
        std::set<int> downNow; // the keys down when the event arrives
        int key;               // 0: a release of the keys not down any more
        juce::uint32 atMs;
        bool newPress;
    };

    const Step steps[] = {
        { "Right goes down", { right }, right, 1000, true },
        { "its first repeat", { right }, right, 1660, false },
        { "and the next ones", { right }, right, 1700, false },
        { "Space down while Right is held", { right, space }, space, 1710, true },
        { "Right repeats on", { right, space }, right, 1740, false },
        { "Right goes up", { space }, 0, 1750, false },
        { "Right down again at once", { right, space }, right, 1760, true },
        { "Space repeats after a long quiet: its release went missing", { right, space }, space, 9000, true },
        { "a press made by code: no key is down", {}, right, 9010, true },
        { "and again", {}, right, 9020, true },
        { "across the clock's wrap", { right }, right, 0xffffff00, true },
        { "a repeat", { right }, right, 0x20, false },
    };

    for (const auto& step : steps)
    {
        down = step.downNow;

        if (step.key == 0)
            keys.keysReleased();
        else
            EXPECT_EQ (keys.isNewPress (step.key, step.atMs), step.newPress) << step.what;
    }

    // The window lost the focus: the release of a held key goes elsewhere.
    down = { right };
    EXPECT_FALSE (keys.isNewPress (right, 0x40));
    keys.forgetHeldKeys();
    EXPECT_TRUE (keys.isNewPress (right, 0x60));
}

TEST (ShowCommandsSpacing, OneCommandOfAKindPerMinimumSpacingDroppedOnesDoNotMoveTheWindow)
{
    ShowCommands::Spacing spacing;

    const std::pair<juce::uint32, bool> presses[] = {
        { 1000, true },
        { 1060, false }, // a bounce
        { 1399, false }, // still inside the first one's window, which the bounce did not move
        { 1400, true },
        { 2000, true },
        { 0xfffffff0, true },
        { 0x100, false }, // 0x110 ms later, across the clock's wrap
        { 0x180, true },
    };

    for (auto [atMs, sent] : presses)
        EXPECT_EQ (spacing.allows (atMs), sent) << atMs;
}
