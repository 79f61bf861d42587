#pragma once

#include "share/StageLinkQr.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A QR code drawn in whole pixels (a camera reads sharp modules best), dark on white with its
    quiet zone, as large as fits and centred. Empty draws nothing. Message thread.
*/
class QrCodeView : public juce::Component
{
public:
    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics& g) override;

    /** Where the code with its quiet zone goes in an area: whole pixels a module, centred. */
    static juce::Rectangle<int> placeIn (juce::Rectangle<int> area, int modules);

private:
    juce::String text;
    StageLinkQr qr;
};
