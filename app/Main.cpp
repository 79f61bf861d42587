#include "app/QUENTARORemoteApplication.h"

#include <csignal>
#include <iostream>
#include <sys/prctl.h>

namespace
{
juce::JUCEApplicationBase* createApplication()
{
    return new QUENTARORemoteApplication();
}
} // namespace

int main (int argc, char* argv[])
{
    // The web view runs in a child process that re-executes this program. Left alone, that
    // child keeps running (and spinning) when the program is killed; it goes with the program.
    if (argc >= 2 && juce::String (argv[1]) == "--juce-gtkwebkitfork-child")
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
    }
    else
    {
        juce::StringArray arguments;

        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        auto& options = QUENTARORemoteApplication::startOptions;
        options = StartOptions::parse (arguments);

        // Before the framework starts: a mistyped start never opens a window that then
        // waits for nobody (a status the launcher does not restart after).
        if (options.error.isNotEmpty())
        {
            std::cerr << "quentaro-remote: " << options.error << "\n\n" << StartOptions::usage();
            return 2;
        }

        if (options.help)
        {
            std::cout << StartOptions::usage();
            return 0;
        }
    }

    // The web engine is reached through pipes: a write after the engine has died must fail
    // (the web view then starts a new engine) rather than end the program.
    std::signal (SIGPIPE, SIG_IGN);

    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
