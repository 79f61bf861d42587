/*
 * Styles a text editor with the shared palette: surface background, primary text, a raised outline
 * that turns accent green on focus, and the default font.
 */
#include "discovery/TextEditorStyle.h"

#include "lookandfeel/Palette.h"

void styleTextEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, Palette::surface);
    editor.setColour (juce::TextEditor::textColourId, Palette::primaryText);
    editor.setColour (juce::TextEditor::outlineColourId, Palette::raisedOutline);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, Palette::accentGreen);
    editor.setFont (juce::Font (juce::FontOptions()));
}
