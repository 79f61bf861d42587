#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/**
    The stage view's address as a QR code, for a phone's camera: its modules, dark or light,
    row by row (libqrencode, error correction M: a screen photographed at an angle still reads).
    Plain logic, message thread.
*/
struct StageLinkQr
{
    int size = 0;           // modules a side; 0 when the text could not be encoded
    std::vector<bool> dark; // size * size, row by row

    bool isDark (int x, int y) const { return dark[(size_t) (y * size + x)]; }

    static StageLinkQr encode (const juce::String& text);

    /** The light border a reader needs around the code, in modules. */
    static constexpr int quietZone = 4;
};
