#pragma once

#include "app/QrCodeView.h"
#include "pedals/PedalMappings.h"
#include "show/StageFacts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The "Controls" overlay: foot controllers (MIDI) and what each pedal gives. It lists the
    control panel's seven commands with the pedal mapped to each ("CC 22 ch 1", or "—"), a Learn
    and a Clear button each, the MIDI inputs open, the last channel message received, and what
    went wrong: a MIDI device that is not read, mappings that could not be saved. Learn waits
    for the next pedal press; the owner stores it. "Start with the desktop" below them: the
    owner writes or removes the desktop's autostart entry. Beside them, "Share the stage view on
    the network": the addresses a phone opens, the first as a QR code, and "New link". Message
    thread only.
*/
class ControlsOverlay : public juce::Component
{
public:
    using Command = PanelCommands::Command;

    ControlsOverlay();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** What the overlay tells besides the mappings. */
    struct Status
    {
        juce::StringArray inputs;
        juce::String lastMessage;
        juce::String deviceProblem; // why the raw MIDI device is not read
        juce::String saveProblem;   // why the mappings could not be saved
        bool startsWithDesktop = false;
        juce::String autostartProblem; // why the autostart entry could not be written or removed
    };

    /** Shows the mappings, which command waits for a pedal (none), and the status. */
    void update (const PedalMappings& mappings, Command learning, const Status& status);

    /** The save problem's line: "Pedals not saved: <reason>". */
    static juce::String saveProblemText (const juce::String& reason);

    std::function<void (Command)> onLearn, onClear;
    std::function<void()> onClose;
    std::function<void (bool)> onStartWithDesktop;

    /** The stage view's time turns amber and red at these seconds left: shown in the two
        fields; onStageThresholds when the operator changed one (Return, or leaving the field). */
    void setStageThresholds (StageFacts::Thresholds thresholds);
    std::function<void (StageFacts::Thresholds)> onStageThresholds;

    /** The stage view's sharing as the overlay shows it. */
    struct Sharing
    {
        bool on = false;
        juce::StringArray links; // while on: the addresses a phone opens
        juce::String problem;    // why sharing could not start
    };

    void setSharing (const Sharing& sharing);
    std::function<void (bool)> onShare;
    std::function<void()> onNewLink;

    /** The overlay came into view. */
    std::function<void()> onShown;
    void visibilityChanged() override;

    static constexpr int rows = (int) PedalMappings::commands.size();

    struct Layout
    {
        juce::Rectangle<int> card, title, inputs, lastMessage, deviceProblem, saveProblem, autostartProblem, stageLabel,
            warningField, warningUnit, dangerField, dangerUnit, startWithDesktop, close, share, links, qr, shareProblem,
            newLink;
        std::array<juce::Rectangle<int>, rows> name, mapping, learn, clear;
    };

    static Layout computeLayout (int width, int height);

    /** What a row shows for its mapping. */
    static juce::String mappingText (const std::optional<MidiTrigger>& trigger, bool learning);

    juce::Label title;
    std::array<juce::Label, rows> names, mappings;
    std::array<juce::TextButton, rows> learnButtons, clearButtons;
    juce::Label inputsLabel, lastMessageLabel, deviceProblemLabel, saveProblemLabel, autostartProblemLabel;
    juce::ToggleButton startWithDesktop { "Start with the desktop" };
    juce::Label stageLabel, warningUnit, dangerUnit;
    juce::TextEditor warningField, dangerField;
    juce::TextButton closeButton { "Close" };
    juce::ToggleButton shareButton { "Share the stage view on the network" };
    juce::Label linksLabel, shareProblemLabel;
    QrCodeView qrCode;
    juce::TextButton newLinkButton { "New link" };

private:
    void stageFieldEdited();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlsOverlay)
};
