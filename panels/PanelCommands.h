#pragma once

#include <juce_core/juce_core.h>

/** What the show screen's panels ask for; the show view answers, and decides whether a
    command may go to the host at all. Message thread. */
class PanelCommands
{
public:
    virtual ~PanelCommands() = default;

    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void selectPrev() = 0;
    virtual void selectNext() = 0;
    virtual void playPrev() = 0;
    virtual void playNext() = 0;
    virtual void fireHotCue (const juce::String& cueName) = 0;
};
