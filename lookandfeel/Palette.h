#pragma once

#include <juce_graphics/juce_graphics.h>

/** The program's one dark palette: every colour a component draws or sets comes from here. */
namespace Palette
{
inline const juce::Colour background { 0xff09090b };      // the window behind everything
inline const juce::Colour surface { 0xff18181b };         // cards, panels, the tab strip
inline const juce::Colour panelBackground { 0xff151518 }; // the connect panel's card
inline const juce::Colour outline { 0xff27272a };         // card edges, selected tabs, hover fills
inline const juce::Colour raisedOutline { 0xff3f3f46 };   // slider tracks, scroll bar thumbs
inline const juce::Colour primaryText { 0xfffafafa };
inline const juce::Colour secondaryText { 0xffa1a1aa }; // labels, statuses without a verdict
inline const juce::Colour mutedText { 0xff71717a };     // card titles, hints
inline const juce::Colour statusGrey { 0xff808080 };    // the connect screen's "No Connection"
inline const juce::Colour accentGreen { 0xff22c55e };
inline const juce::Colour pressedGreen { 0xff16a34a };
inline const juce::Colour brightGreen { 0xff36ca6c }; // a green button's highlight
inline const juce::Colour onGreenText { 0xff052e16 }; // text on a green button
inline const juce::Colour sky { 0xff38bdf8 };
inline const juce::Colour amber { 0xfffbbf24 };
inline const juce::Colour errorRed { 0xffef4444 };
inline const juce::Colour alarmRed { 0xffff0000 }; // "Host not found - retrying"
inline const juce::Colour transparent { 0x00000000 };
inline const juce::Colour scrim { 0x8c000000 }; // over the screen behind the PIN card
} // namespace Palette
