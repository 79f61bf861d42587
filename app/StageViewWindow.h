#pragma once

#include "app/StageViewSettings.h"
#include "show/Show.h"
#include "show/StageChangeTimer.h"
#include "show/StageView.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The stage view's own window ("QUENTARO Remote - Stage View"), movable to another monitor and
    resizable: F11 fills its monitor and back, Escape or its close button closes it. It follows
    the show view's facts (update, called in the turn of each record) and keeps no timer of its
    own but one: while the host plays, the moment its position would count as standing still.
    Where it is and whether it fills its monitor go to the settings when it moves or closes.
    Message thread only.
*/
class StageViewWindow : public juce::DocumentWindow
{
public:
    StageViewWindow (Show& show, StageViewSettings& settings);
    ~StageViewWindow() override;

    void closeButtonPressed() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void moved() override;
    void resized() override;

    /** Shows the show view's facts now. */
    void update();

    void toggleFullScreen();
    bool isShownFullScreen() const noexcept { return fullScreenShown; }

    /** Asked to close (Escape, its close button): the owner destroys it. */
    std::function<void()> onClose;

    /** Its settings changed (a move, a size, full screen): the owner keeps them. */
    std::function<void()> onSettingsChanged;

    static constexpr const char* title = "QUENTARO Remote - Stage View";

    StageView view;
    StageChangeTimer stillTimer { [this] { update(); } };

private:
    void fillMonitor();
    void keepPlace();

    Show& show;
    StageViewSettings& settings;
    juce::Rectangle<int> windowedBounds;
    bool fullScreenShown = false, placing = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageViewWindow)
};
