/*
 * Reads the command-line options into StartOptions, then decides what the program does at start,
 * given the connection left unended and whether this is a restart. parse walks the arguments once
 * and keeps going after an error, so every later flag is still read. Only the first error is
 * recorded, through fail. plan only chooses among resume, connect, demo and none.
 */
#include "app/StartOptions.h"

#include "protocol/HostLookup.h"

StartOptions StartOptions::parse (const juce::StringArray& arguments)
{
    StartOptions options;

    // Later errors are dropped, so the message names the first problem found on the line.
    const auto fail = [&options] (const juce::String& why)
    {
        if (options.error.isEmpty())
            options.error = why;
    };

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            options.help = true;
        }
        else if (argument == "--full-screen")
        {
            options.fullScreen = true;
        }
        else if (argument == "--demo")
        {
            options.demo = true;
        }
        else if (argument == "--share-stage-view")
        {
            options.shareStageView = true;
        }
        else if (argument == "--connect" || argument.startsWith ("--connect="))
        {
            juce::String address;

            // --connect=ADDRESS takes everything after the first '='. The bare form takes the next
            // argument unless it starts with --, so "--connect --demo" reports a missing address
            // and still reads --demo.
            if (argument.containsChar ('='))
                address = argument.fromFirstOccurrenceOf ("=", false, false);
            else if (i + 1 < arguments.size() && ! arguments[i + 1].startsWith ("--"))
                address = arguments[++i];
            else
            {
                fail ("--connect needs the host's address");
                continue;
            }

            address = address.trim();

            // The shown text is cut to 80 characters. The same address given twice is accepted;
            // two different ones is an error.
            if (! HostLookup::isHostText (address))
                fail ("--connect: \"" + address.substring (0, 80) + "\" is not an IPv4 address or a host name");
            else if (options.connectAddress.isNotEmpty() && options.connectAddress != address)
                fail ("--connect is given twice");
            else
                options.connectAddress = address;
        }
        else
        {
            // Anything else, a lone word included, is an unknown option.
            fail ("unknown option \"" + argument.substring (0, 80) + "\"");
        }
    }

    // Checked after the loop, so the order of --demo and --connect makes no difference.
    if (options.demo && options.connectAddress.isNotEmpty())
        fail ("--connect and --demo cannot go together");

    return options;
}

juce::String StartOptions::usage()
{
    return "Usage: quentaro-remote [--connect ADDRESS] [--full-screen] [--demo] [--share-stage-view]\n"
           "\n"
           "  --connect ADDRESS  connect to the QUENTARO host at ADDRESS (IPv4 or host name)\n"
           "                     at start, as the Connect button does\n"
           "  --full-screen      start full screen (F11 switches back)\n"
           "  --demo             start with the built-in demo show\n"
           "  --share-stage-view share the stage view with the phones on the network (kept on,\n"
           "                     as the switch in Controls; port 9280 or QUENTARO_STAGE_PORT)\n"
           "  --help             print this text\n"
           "\n"
           "Without --connect or --demo, a connection that did not end by Disconnect, the host's\n"
           "goodbye or a normal quit (the program was killed or crashed) is resumed.\n";
}

StartOptions::Plan StartOptions::plan (const std::optional<LastConnection>& unended, bool restarted) const
{
    using Action = Plan::Action;

    // An unended connection wins on any restart whatever the options, and on a first start when
    // neither --connect nor --demo is given. A first start with --connect and an unended
    // connection connects to the given address instead.
    if (unended.has_value() && (restarted || (connectAddress.isEmpty() && ! demo)))
        return { Action::resume, *unended };

    // A restart with nothing to resume does not obey --connect again, and the start shows the
    // connect screen.
    if (restarted && connectAddress.isNotEmpty())
        return {};

    // The connection carries only the address; its other two fields are left empty.
    if (connectAddress.isNotEmpty())
        return { Action::connect, { connectAddress, {}, {} } };

    // When --demo and --connect are both set, connect is chosen above; parse reports that pair as
    // an error.
    if (demo)
        return { Action::demo, {} };

    return {};
}
