#pragma once

#include "app/LastConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The line above the connect panel while a connection that did not end last time is being
    resumed: which one, and Cancel. It goes by itself after shownMs, or when the owner hides it
    (the show screen is up, the connection ended). Message thread only.
*/
class ResumeNotice : public juce::Component
{
public:
    ResumeNotice();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Shows the notice for the connection, for shownMs. */
    void showFor (const LastConnection& connection);

    /** What the line says: the host's name where discovery gave one, and its address. */
    static juce::String text (const LastConnection& connection);

    /** Where it goes in the main component: over the connect panel's top edge's gap. */
    static juce::Rectangle<int> boundsIn (int width, int height);

    struct Layout
    {
        juce::Rectangle<int> text, cancel;
    };

    static Layout computeLayout (int width, int height);

    static constexpr int shownMs = 10000;

    /** Cancel: the owner ends the connection. */
    std::function<void()> onCancel;

    juce::Label label;
    juce::TextButton cancelButton { "Cancel" };

private:
    juce::TimedCallback hideLater { [this]
        {
            hideLater.stopTimer();
            setVisible (false);
        } };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResumeNotice)
};
