/*
 * Adds the page's native functions to the given options. Each lambda turns the page's arguments
 * into a call on ShowCommands or on a callback passed in, and none of them calls its completion.
 */
#include "show/PageFunctions.h"

#include "protocol/MessageRecord.h"
#include "show/ShowCommands.h"

int PageFunctions::argumentAsInt (const juce::Array<juce::var>& args, int index)
{
    // A non-string value is parsed from its text form, so the number 3 arrives as "3".
    return MessageRecord::parseLeadingInt (index < args.size() ? args[index].toString() : juce::String());
}

juce::WebBrowserComponent::Options PageFunctions::withNativeFunctions (juce::WebBrowserComponent::Options options,
    ShowCommands& commands, std::function<void()> pageLoaded, KeyboardGrab keyboardGrab)
{
    using Args = const juce::Array<juce::var>&;
    using Completion = juce::WebBrowserComponent::NativeFunctionCompletion;

    // commands is captured by reference, so the ShowCommands must outlive the browser holding
    // these functions; the two callbacks are copied into their lambdas.
    return options.withNativeFunction ("window.onload", [pageLoaded] (Args, Completion) { pageLoaded(); })
        .withNativeFunction ("keyboardGrab",
            [keyboardGrab] (Args args, Completion)
            {
                // The key's code is only ever compared with the names of known keys.
                const auto keyCode = args.size() > 0 && args[0].isString() ? args[0].toString() : juce::String();
                // No first argument, or a non-string one, gives an empty code, as after a click.
                // The repeat flag counts only when a second argument is present.
                keyboardGrab (keyCode.substring (0, 32), args.size() > 1 && (bool) args[1]);
            })
        .withNativeFunction ("fireCue",
            [&commands] (Args args, Completion) { commands.fireCue (argumentAsInt (args, 0)); })
        .withNativeFunction ("setNextCue",
            [&commands] (Args args, Completion) { commands.chooseNextCue (argumentAsInt (args, 0)); })
        .withNativeFunction ("fireMarker",
            [&commands] (Args args, Completion)
            { commands.fireMarker (argumentAsInt (args, 0), argumentAsInt (args, 1)); })
        .withNativeFunction ("setMarkerLoop",
            [&commands] (Args args, Completion)
            { commands.setMarkerLoop (argumentAsInt (args, 0), argumentAsInt (args, 1), argumentAsInt (args, 2)); })
        .withNativeFunction ("editSongInfo", [] (Args, Completion) {})
        .withNativeFunction ("deleteMarker", [] (Args, Completion) {});
}
