/*
 * Checks the program's start-up decisions as plain function calls, with no window. Command lines
 * go through StartOptions::parse, host texts through HostLookup::isHostText, and a parsed result's
 * plan() is combined with an optional unended LastConnection and a restart flag. LastConnection is
 * written, read back, parsed from raw text and forgotten inside a temporary data folder.
 * Autostart's Exec argument and entry text are checked for a range of install paths. Each
 * table-driven loop uses SCOPED_TRACE so a failing row names its own input.
 */
#include "app/StartOptions.h"
#include "app/Autostart.h"
#include "app/LastConnection.h"
#include "protocol/HostLookup.h"

#include "support/DesktopEntry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

TEST (StartOptions, TheCommandLinesOptions)
{
    // One row per command line. The four option fields are expected exactly; the error is matched
    // by containment, so a row only needs the distinctive part of the message.
    struct Case
    {
        juce::StringArray arguments;
        const char* connect;
        bool fullScreen, demo, help;
        const char* error; // part of it; empty: none
    };

    // The option after a bare --connect is not taken as its address: the "--connect",
    // "--full-screen" row expects the "needs" error and also fullScreen true. A repeated --connect
    // with the same value is accepted, while a different second value keeps the first and reports
    // the error.
    const Case cases[] = {
        { {}, "", false, false, false, "" },
        { { "--connect", "192.168.1.20" }, "192.168.1.20", false, false, false, "" },
        { { "--connect=10.0.0.5", "--full-screen" }, "10.0.0.5", true, false, false, "" },
        { { "--connect", " show-host.local " }, "show-host.local", false, false, false, "" },
        { { "--full-screen", "--demo" }, "", true, true, false, "" },
        { { "--help" }, "", false, false, true, "" },
        { { "--connect", "1.2.3" }, "", false, false, false, "\"1.2.3\" is not an IPv4 address or a host name" },
        { { "--connect", "" }, "", false, false, false, "\"\" is not" },
        { { "--connect" }, "", false, false, false, "--connect needs the host's address" },
        { { "--connect", "--full-screen" }, "", true, false, false, "--connect needs" },
        { { "--connect", "a", "--connect", "b" }, "a", false, false, false, "--connect is given twice" },
        { { "--connect", "a", "--connect", "a" }, "a", false, false, false, "" },
        { { "--demo", "--connect", "a" }, "a", false, true, false, "--connect and --demo cannot go together" },
        { { "-x" }, "", false, false, false, "unknown option \"-x\"" },
        { { "127.0.0.1" }, "", false, false, false, "unknown option \"127.0.0.1\"" },
        // The first problem is the one told.
        { { "--what", "--connect" }, "", false, false, false, "unknown option \"--what\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString ("|"));
        const auto options = StartOptions::parse (c.arguments);
        EXPECT_EQ (options.connectAddress, c.connect);
        EXPECT_EQ (options.fullScreen, c.fullScreen);
        EXPECT_EQ (options.demo, c.demo);
        EXPECT_EQ (options.help, c.help);

        // The row's error is a const char*, so it is wrapped in juce::String to test for
        // emptiness; an empty one means options.error must be empty too.
        if (juce::String (c.error).isEmpty())
        {
            EXPECT_TRUE (options.error.isEmpty()) << options.error;
        }
        else
        {
            EXPECT_TRUE (options.error.contains (c.error)) << options.error;
        }
    }
}

TEST (StartOptions, AHostTextIsAnAddressOrAName)
{
    const std::pair<const char*, bool> cases[] = {
        { "192.168.1.20", true },
        { "0.0.0.0", true },
        { "show-host", true },
        { "show-host.local.", true },
        { "a.b-c.d9", true },
        { "1host", true },
        { "", false },
        { "1.2.3", false },
        { "300.1.2.3", false },
        { "1.2.3.4.5", false },
        { "01.2.3.4", false },
        { "host name", false },
        { "-host", false },
        { "host-", false },
        { "a..b", false },
        { ".", false },
        { "host;rm -rf", false },
        { "h\xc3\xb6st", false },
    };

    for (const auto& [text, isHost] : cases)
        EXPECT_EQ (HostLookup::isHostText (juce::String::fromUTF8 (text)), isHost) << text;

    // 126 copies of "a." plus "a" is 253 characters and passes; one more "a." gives 255 and fails.
    EXPECT_TRUE (HostLookup::isHostText (juce::String::repeatedString ("a.", 126) + "a"));  // 253
    EXPECT_FALSE (HostLookup::isHostText (juce::String::repeatedString ("a.", 127) + "a")); // 255
    // A single 64-character label is refused even though the whole text is short.
    EXPECT_FALSE (HostLookup::isHostText (juce::String::repeatedString ("a", 64)));         // one label too long
}

TEST (StartOptions, WhatAStartDoes)
{
    using Action = StartOptions::Plan::Action;
    // The connection a previous run left open, with a service name and a PIN, offered to plan() in
    // rows with hasUnended set.
    const LastConnection unended { "10.0.0.9", "Stage Left", "1234" };

    struct Case
    {
        juce::StringArray arguments;
        bool hasUnended, restarted;
        Action action;
        const char* address;
    };

    // Without a restart, --connect and --demo win over an unended connection. After a restart, the
    // unended connection is resumed whatever the options say; with none, --connect gives no action
    // and --demo still gives the demo.
    const Case cases[] = {
        { {}, false, false, Action::none, "" },
        { {}, true, false, Action::resume, "10.0.0.9" },
        { { "--full-screen" }, true, false, Action::resume, "10.0.0.9" }, // the desktop's start
        { { "--connect", "10.0.0.5" }, false, false, Action::connect, "10.0.0.5" },
        { { "--connect", "10.0.0.5" }, true, false, Action::connect, "10.0.0.5" }, // the operator's choice
        { { "--demo" }, true, false, Action::demo, "" },
        // Started again after a kill: what was live then, not the options of the first start.
        { { "--connect", "10.0.0.5" }, true, true, Action::resume, "10.0.0.9" },
        { { "--connect", "10.0.0.5" }, false, true, Action::none, "" }, // it had been ended
        { { "--demo" }, true, true, Action::resume, "10.0.0.9" },
        { { "--demo" }, false, true, Action::demo, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (
            c.arguments.joinIntoString (" ") + (c.hasUnended ? " unended" : "") + (c.restarted ? " restarted" : ""));
        // The optional carries the unended connection only in rows that have one, so plan() sees
        // nullopt otherwise.
        const auto plan =
            StartOptions::parse (c.arguments).plan (c.hasUnended ? std::optional (unended) : std::nullopt, c.restarted);
        EXPECT_EQ (plan.action, c.action);
        EXPECT_EQ (plan.connection.address, c.address);

        // Only a resume carries the unended connection, so only then is its service name expected.
        if (plan.action == Action::resume)
        {
            EXPECT_EQ (plan.connection.serviceName, "Stage Left");
        }
    }
}

TEST (LastConnection, KeptWholeAndOnlyWhatCanBeLookedUpIsTakenBack)
{
    // The temporary file's path serves as the data folder for save, load and forget.
    juce::TemporaryFile folder;
    const auto dataFolder = folder.getFile();

    // Any service name survives the file, newlines and quotes included.
    const LastConnection kept { "192.168.1.20", juce::String::fromUTF8 ("Stage \"Left\"\nB\xc3\xbchne"), "0042" };
    ASSERT_TRUE (kept.save (dataFolder).wasOk());
    EXPECT_EQ (LastConnection::load (dataFolder), std::optional (kept));

    // It holds the host's PIN: nobody else on the machine reads it.
    struct stat status
    {};
    // The mode bits are masked with 0777, so 0600 means read and write for the owner alone.
    ASSERT_EQ (stat (LastConnection::getFile (dataFolder).getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0600u);

    // Only a PIN the PIN card could have sent is taken back; the rest of the file still is.
    for (auto* pin : { "123", "12345", "12a4", "\"1234\"", "1234 " })
    {
        const auto read = LastConnection::fromText (
            "{\"address\": \"10.0.0.1\", \"pin\": \"" + juce::String (pin).replace ("\"", "\\\"") + "\"}");
        ASSERT_TRUE (read.has_value()) << pin;
        EXPECT_TRUE (read->pin.isEmpty()) << pin;
    }

    // A number instead of a string also leaves the PIN empty, while the record itself still
    // parses.
    EXPECT_FALSE (LastConnection::fromText ("{\"address\": \"10.0.0.1\", \"pin\": 1234}")->pin.isNotEmpty());

    LastConnection::forget (dataFolder);
    EXPECT_FALSE (LastConnection::getFile (dataFolder).exists());
    EXPECT_FALSE (LastConnection::load (dataFolder).has_value());

    // Each of these texts yields no connection at all, unlike a bad PIN or a long service name.
    const std::pair<const char*, const char*> damaged[] = {
        { "", "empty" },
        { "{\"address\": \"192.168.1.20\"", "cut short" },
        { "[\"192.168.1.20\"]", "not an object" },
        { "{\"address\": 42}", "not text" },
        { "{\"address\": \"10.0.0.1; reboot\"}", "not an address" },
        { "{\"service\": \"x\"}", "no address" },
    };

    for (const auto& [text, why] : damaged)
        EXPECT_FALSE (LastConnection::fromText (text).has_value()) << why;

    // A service name longer than any DNS-SD name is dropped; the address stays.
    const auto longName = LastConnection::fromText (
        "{\"address\": \"10.0.0.1\", \"service\": \"" + juce::String::repeatedString ("x", 300) + "\"}");
    ASSERT_TRUE (longName.has_value());
    EXPECT_EQ (longName->address, "10.0.0.1");
    EXPECT_TRUE (longName->serviceName.isEmpty());

    // A huge file is not read.
    ASSERT_TRUE (LastConnection::getFile (dataFolder)
                     .replaceWithText ("{\"address\": \"10.0.0.1\", \"service\": \""
                         + juce::String::repeatedString ("x", 10000) + "\"}"));
    EXPECT_FALSE (LastConnection::load (dataFolder).has_value());
}

TEST (Autostart, TheEntryStartsTheCommandFullScreenWhateverItsPath)
{
    // The second column is the Exec argument as C++ text. A space, $, a quote or a backslash
    // brings double quotes, and the backslash escapes inside appear doubled. A percent sign is
    // only doubled, with no quotes.
    const std::pair<const char*, const char*> cases[] = {
        { "/usr/bin/quentaro-remote", "/usr/bin/quentaro-remote" },
        { "/opt/QUENTARO Remote/bin/quentaro-remote", "\"/opt/QUENTARO Remote/bin/quentaro-remote\"" },
        { "/opt/a$b/q", "\"/opt/a\\\\$b/q\"" },
        { "/opt/say \"hi\"/q", "\"/opt/say \\\\\"hi\\\\\"/q\"" },
        { "/opt/100%/q", "/opt/100%%/q" },
        { "/opt/back\\slash/q", "\"/opt/back\\\\\\\\slash/q\"" },
    };

    juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    for (const auto& [path, argument] : cases)
    {
        SCOPED_TRACE (path);
        EXPECT_EQ (Autostart::execArgument (path), argument);

        // As the desktop checks an entry.
        const auto entry = folder.getFile().getChildFile ("com.quentaro.Remote.desktop");
        // Written without a Unicode header and with "\n" line endings, so desktopEntryProblems
        // sees the entry as the desktop would.
        ASSERT_TRUE (entry.replaceWithText (Autostart::entryText (path), false, false, "\n"));
        EXPECT_EQ (desktopEntryProblems (entry), "");
        // The Exec line stands between newlines and ends in --full-screen, for every path.
        EXPECT_TRUE (Autostart::entryText (path).contains ("\nExec=" + juce::String (argument) + " --full-screen\n"));
    }
}
