#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** What the show screen's panels ask for; the show view answers, and decides whether a
    command may go to the host at all. Message thread. */
class PanelCommands
{
public:
    /** The transport row's seven commands, which keys and pedals give too. */
    enum class Command
    {
        none,
        play,
        pause,
        stop,
        selectPrev,
        selectNext,
        playPrev,
        playNext
    };

    /** The seven, in the order of the transport row's buttons. */
    static constexpr std::array<Command, 7> commands { Command::play, Command::pause, Command::stop,
        Command::selectPrev, Command::selectNext, Command::playPrev, Command::playNext };

    /** As the transport row's button names it: "Play Next"; empty for none. */
    static juce::String nameOf (Command command);

    /** As files that keep a command store it: "playNext"; empty for none. */
    static juce::String wordOf (Command command);

    /** The command a stored word names; none for any other text. */
    static Command fromWord (const juce::String& word);

    virtual ~PanelCommands() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void selectPrev() = 0;
    virtual void selectNext() = 0;
    virtual void playPrev() = 0;
    virtual void playNext() = 0;
    virtual void fireHotCue (const juce::String& cueName) = 0;

    /** Whether a press of the command's button now would be taken (its button then shows the
        press): false while nothing may go to the host, or while a second Play Next or Play Prev
        would be dropped as too soon after the last. */
    virtual bool wouldTake (Command command) const = 0;
};
