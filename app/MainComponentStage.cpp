// The main component's stage view: its own window, its thresholds, and its sharing with the
// phones on stage. Message thread.
#include "app/MainComponent.h"

#include "storage/AppData.h"

void MainComponent::toggleStageView()
{
    if (stageView != nullptr)
    {
        stageView = nullptr;
        return;
    }

    stageView = std::make_unique<StageViewWindow> (show, stageSettings);
    stageView->setLookAndFeel (&lookAndFeel); // the program's typefaces, as in the main window
    stageView->onSettingsChanged = [this] { keepStageSettings(); };

    // Closed from its own window: destroyed after the call that asked, not inside it.
    stageView->onClose = [safe = juce::Component::SafePointer<MainComponent> (this)]
    {
        juce::MessageManager::callAsync (
            [safe]
            {
                if (safe != nullptr)
                    safe->stageView = nullptr;
            });
    };
}

void MainComponent::setStageThresholds (StageFacts::Thresholds thresholds)
{
    stageSettings.thresholds = StageFacts::sane (thresholds);
    keepStageSettings();

    if (stageView != nullptr)
        stageView->update();

    stageShare->update();
}

void MainComponent::keepStageSettings()
{
    // Losing the window's place is no reason to trouble the operator mid-show.
    [[maybe_unused]] const auto saved = stageSettings.save (AppData::dataFolder());
}

void MainComponent::followStageSharing()
{
    stageShare = std::make_unique<StageShare> (show, [this] { return stageSettings.thresholds; });

    auto& overlay = footControllers->overlay;
    overlay.onShare = [this] (bool on) { setStageSharing (on); };
    overlay.onNewLink = [this]
    {
        stageShare->newLink();
        showStageSharing();
    };

    // The addresses as they are when the operator looks: a Wi-Fi lease may have changed them.
    overlay.onShown = [this] { showStageSharing(); };

    if (stageSettings.shareOnNetwork)
        setStageSharing (true);
    else
        showStageSharing();
}

void MainComponent::setStageSharing (bool on)
{
    const auto result = stageShare->setSharing (on);

    // What the operator asked for is kept, also when the port was taken this time.
    if (stageSettings.shareOnNetwork != on)
    {
        stageSettings.shareOnNetwork = on;
        keepStageSettings();
    }

    showStageSharing (result.wasOk() ? juce::String() : "Not shared: " + result.getErrorMessage());
}

void MainComponent::showStageSharing (const juce::String& problem)
{
    footControllers->overlay.setSharing (
        { stageShare->isSharing(), stageShare->isSharing() ? stageShare->links() : juce::StringArray(), problem });
}
