#pragma once

#include "app/LastConnection.h"

#include <juce_core/juce_core.h>

/**
    What the command line asks of a start ("--connect ADDRESS", "--full-screen", "--demo",
    "--share-stage-view", "--help"), and what the start then does, given the connection that did not end last time.
    Plain logic: main() parses before the framework starts, the application applies the plan.
*/
struct StartOptions
{
    bool help = false;
    bool fullScreen = false;
    bool demo = false;
    bool shareStageView = false; // turns the stage view's sharing on, as the Controls overlay's switch
    juce::String connectAddress;

    /** Why the command line cannot be followed (an unknown option, a missing or bad address);
        empty when it can. */
    juce::String error;

    /** The options of a command line, without the program's own name. */
    static StartOptions parse (const juce::StringArray& arguments);

    /** The usage text of --help, also printed with an error. */
    static juce::String usage();

    /** What the start does. */
    struct Plan
    {
        enum class Action
        {
            none,    // the connect screen
            connect, // the address of --connect, as the Connect button does
            resume,  // the connection that did not end, with a notice the operator can cancel
            demo
        };

        Action action = Action::none;
        LastConnection connection; // connect and resume: where to
    };

    /** A start by the launcher after the program ended by a signal (restarted) resumes the
        connection that was live then, or does nothing when there was none (the operator had
        ended it): --connect is not obeyed again. A first start follows its options; without
        any it resumes. */
    Plan plan (const std::optional<LastConnection>& unended, bool restarted) const;
};
