#pragma once

#include "app/StartOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MainComponent;

/** The application object: one window holding the main component, its 1200 x 800 layout drawn
    at the desktop's scale (reduced to fit the screen), or filling the monitor in full screen. */
class QUENTARORemoteApplication : public juce::JUCEApplication
{
public:
    QUENTARORemoteApplication() = default;

    const juce::String getApplicationName() override { return "QUENTARO Remote"; }
    const juce::String getApplicationVersion() override { return "1.3.8"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String& commandLine) override;

    /** The command line's options, parsed by main() before the framework starts (the framework
        hands initialise one string, whose quoting is lost). */
    static StartOptions startOptions;

    /** The launcher's count of starts after the program ended by a signal (its environment). */
    static constexpr const char* restartedVariable = "QUENTARO_RESTARTED";

    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);
        ~MainWindow() override;

        void closeButtonPressed() override;
        void focusGained (FocusChangeType cause) override;

        /** The main component, inside the window's content. */
        MainComponent& getMainComponent();

        /** F11: the window fills its monitor, the layout scaled to fit and centred; and back. */
        void toggleFullScreen();

    private:
        class Content;

        void applyScale (double factor);
        void placeWindowed();

        Content* content = nullptr;
        double frameworkScale = 1.0; // the framework's own display scale, before ours
        double windowedScale = 1.0;
        juce::Rectangle<int> windowedArea; // where the windowed window goes, physical pixels
        int titleBarHeight = 0;
        bool fullScreenShown = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
