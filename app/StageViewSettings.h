#pragma once

#include "show/StageFacts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    What the stage view keeps between runs, beside the recent hosts ("StageView.json"): where its
    window was (its bounds in the desktop's coordinates) and whether it filled its monitor, and
    the seconds left at which the time turns amber and red. Read with bounds and replaced whole;
    a damaged file gives the defaults. Plain logic, message thread.
*/
struct StageViewSettings
{
    std::optional<juce::Rectangle<int>> bounds; // none: centred on the main window's monitor
    bool fullScreen = false;
    StageFacts::Thresholds thresholds;
    bool shareOnNetwork = false; // served to the phones on stage (off unless the operator turned it on)

    bool operator== (const StageViewSettings& o) const
    {
        return bounds == o.bounds && fullScreen == o.fullScreen && shareOnNetwork == o.shareOnNetwork
            && thresholds.warningSeconds == o.thresholds.warningSeconds
            && thresholds.dangerSeconds == o.thresholds.dangerSeconds;
    }

    static juce::File getFile (const juce::File& dataFolder);

    juce::String toText() const;
    static StageViewSettings fromText (const juce::String& text);

    static StageViewSettings load (const juce::File& dataFolder);
    juce::Result save (const juce::File& dataFolder) const;

    /** Where the window opens: the kept bounds when most of them are on one of the monitors
        now (a monitor unplugged since leaves them nowhere), else the default size centred on
        the fallback monitor's area. */
    static juce::Rectangle<int> placeOn (std::optional<juce::Rectangle<int>> kept,
        const juce::Array<juce::Rectangle<int>>& monitors, juce::Rectangle<int> fallback);

    static constexpr int defaultWidth = 960, defaultHeight = 540, minimumSide = 160;
};
