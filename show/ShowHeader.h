#pragma once

#include "show/ShowState.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The show screen's top row: the status with the host and the show, the latency with the share
    of pings lost when any were (or, while the host is silent, how long it has been), and the
    Disconnect button (Exit Demo in the demo).
    Message thread only.
*/
class ShowHeader : public juce::Component,
                   private juce::Timer
{
public:
    explicit ShowHeader (const ShowState& state);

    void resized() override;

    /** Where the header's parts go in a row of the given size: status, latency (wider while a
        silence is shown), the pings lost after it (while some are, and no silence is shown;
        empty otherwise), button. */
    struct Layout
    {
        juce::Rectangle<int> status, latency, loss, disconnect;
    };

    static Layout computeLayout (int width, int height, bool silenceShown, bool lossShown = false);

    void setStatus (const juce::String& text, juce::Colour colour);

    /** Shows the status again with who the host is and the show, as the show state has them now. */
    void updateText();

    /** Says something for noticeMs in place of the status (a press that was not taken), then
        the status again. */
    void showNotice (const juce::String& text, juce::Colour colour);
    bool isNoticeShown() const noexcept { return noticeText.isNotEmpty(); }

    static constexpr int noticeMs = 1200;

    /** A round trip in milliseconds, coloured by how good it is; negative: not known ("-- ms"). */
    void setLatency (int milliseconds);

    /** The share of pings lost, in percent: shown after the latency ("· 15 % lost") while it is
        above 0, amber from lossWarningPercent. */
    void setPingLoss (int percent);

    /** "· N % lost", empty for none. */
    static juce::String lossText (int percent);

    static constexpr int lossWarningPercent = 10;

    /** Whole seconds the host has been silent, 0 while it is heard. */
    void setSilentSeconds (int seconds);
    int getSilentSeconds() const noexcept { return silentSeconds; }

    /** "No reply for N s". */
    static juce::String silenceText (int seconds);

    /** The latency's colour: green under 30 ms, red from 100 ms, amber between. */
    static juce::Colour latencyColourFor (int milliseconds);

    void setDisconnectButtonText (const juce::String& text);

    static constexpr int silenceTextWidth = 140; // "No reply for 99 s" in the header's font
    static constexpr int lossTextWidth = 100;    // " · 100 % lost"

    juce::String statusText { "Connecting..." };
    juce::Colour statusColour;
    juce::Label headerLabel, latencyLabel, lossLabel;
    juce::TextButton disconnectButton { "Disconnect" };

private:
    void showLatencyText();
    void timerCallback() override;

    const ShowState& state;
    juce::String latencyText { "-- ms" };
    juce::Colour latencyColour;
    int silentSeconds = 0;
    int lossPercent = -1;
    juce::String noticeText;
    juce::Colour noticeColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShowHeader)
};
