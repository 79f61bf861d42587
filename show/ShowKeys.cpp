/*
 * Turns key codes into show commands and page key names into key codes, and tells a fresh press
 * from a held key's auto-repeat. isNewPress keeps, per key code, when its last press or repeat
 * arrived. keysReleased and forgetHeldKeys drop entries, so the next press of that key counts as
 * new.
 */
#include "show/ShowKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

ShowKeys::Command ShowKeys::commandFor (int keyCode)
{
    using KeyPress = juce::KeyPress;

    // A page-turner pedal is a keyboard that sends Page Down and Page Up.
    if (keyCode == KeyPress::rightKey || keyCode == KeyPress::pageDownKey)
        return Command::playNext;

    if (keyCode == KeyPress::leftKey || keyCode == KeyPress::pageUpKey)
        return Command::playPrev;

    if (keyCode == KeyPress::spaceKey)
        return Command::stop;

    if (keyCode == KeyPress::upKey)
        return Command::selectPrev;

    if (keyCode == KeyPress::downKey)
        return Command::selectNext;

    if (keyCode == '.')
        return Command::pause;

    if (keyCode == ',')
        return Command::play;

    return Command::none;
}

bool ShowKeys::repeats (Command command)
{
    // Play, pause, stop and the two play moves return false, so their repeats are dropped.
    return command == Command::selectPrev || command == Command::selectNext;
}

int ShowKeys::keyCodeForPageKey (const juce::String& code)
{
    using KeyPress = juce::KeyPress;

    static const std::pair<const char*, int> keys[] = {
        { "ArrowRight", KeyPress::rightKey },
        { "ArrowLeft", KeyPress::leftKey },
        { "ArrowUp", KeyPress::upKey },
        { "ArrowDown", KeyPress::downKey },
        { "PageDown", KeyPress::pageDownKey },
        { "PageUp", KeyPress::pageUpKey },
        { "Space", KeyPress::spaceKey },
        { "Comma", ',' },
        { "Period", '.' },
        { "F11", KeyPress::F11Key },
    };

    // Names are matched exactly, case included.
    for (const auto& [name, keyCode] : keys)
        if (code == name)
            return keyCode;

    return 0;
}

ShowKeys::ShowKeys (IsDown isDownToUse) : isDown (std::move (isDownToUse)) {}

bool ShowKeys::isNewPress (int keyCode, juce::uint32 nowMs)
{
    // A missing isDown counts every key as up, so every press is new and held stays empty.
    const auto down = isDown != nullptr && isDown (keyCode);
    const auto last = held.find (keyCode);

    // Differences of the unsigned clock stay right across its wrap.
    const auto repeat = down && last != held.end() && nowMs - last->second < repeatGapMs;

    if (down)
        held[keyCode] = nowMs;
    else
        held.erase (keyCode);

    return ! repeat;
}

void ShowKeys::keysReleased()
{
    // erase returns the next iterator, so the loop walks on past each removed key.
    for (auto it = held.begin(); it != held.end();)
        it = isDown != nullptr && isDown (it->first) ? std::next (it) : held.erase (it);
}
