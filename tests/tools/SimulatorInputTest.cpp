/*
 * Checks the simulator's two inputs and its help text. ControlLine::parse sorts each line of the
 * control language into a Kind with its arguments, or into invalid with an error.
 * CommandLine::parse turns process arguments into options with their defaults, or into an error.
 * Each row is printed with its input when it fails.
 */
#include "CommandLine.h"
#include "ControlLine.h"

#include <gtest/gtest.h>

using Kind = ControlLine::Kind;

TEST (ControlLine, TakesEachLineOfTheInputLanguage)
{
    // Blank lines are nothing. An object with RCType sends a record, one with rawHex sends raw
    // bytes, and cmd selects the other kinds. silence needs a non-negative number of seconds, on
    // must be a boolean, and file, when present, must not be empty.
    const std::pair<const char*, Kind> cases[] = {
        { "", Kind::nothing },
        { "   ", Kind::nothing },
        { R"({"RCType": 101, "props": {"currentcue": "1"}})", Kind::sendRecord },
        { R"({"rawHex": "00ff"})", Kind::sendRaw },
        { R"({"cmd": "silence", "seconds": 1})", Kind::silence },
        { R"({"cmd": "silence", "seconds": 0.5})", Kind::silence },
        { R"({"cmd": "pongs-only"})", Kind::pongsOnly },
        { R"({"cmd": "pongs-only", "on": false})", Kind::pongsOnly },
        { R"({"cmd": "ignore-next-cue"})", Kind::ignoreNextCue },
        { R"({"cmd": "ignore-next-cue", "on": false})", Kind::ignoreNextCue },
        { R"({"cmd": "load-show"})", Kind::loadShow },
        { R"({"cmd": "load-show", "file": "/tmp/a.json"})", Kind::loadShow },
        { R"({"cmd": "unload-show"})", Kind::unloadShow },
        { R"({"cmd": "reload-show"})", Kind::reloadShow },
        { R"({"cmd": "switch-show"})", Kind::switchShow },
        { R"({"cmd": "disconnect"})", Kind::disconnect },
        { R"({"cmd": "state"})", Kind::state },
        { "not json", Kind::invalid },
        { "[1]", Kind::invalid },
        { R"({"props": {}})", Kind::invalid },
        { R"({"cmd": "explode"})", Kind::invalid },
        { R"({"cmd": "silence"})", Kind::invalid },
        { R"({"cmd": "silence", "seconds": -1})", Kind::invalid },
        { R"({"cmd": "silence", "seconds": "1"})", Kind::invalid },
        { R"({"cmd": "pongs-only", "on": "yes"})", Kind::invalid },
        { R"({"cmd": "ignore-next-cue", "on": 1})", Kind::invalid },
        { R"({"cmd": "load-show", "file": ""})", Kind::invalid },
    };

    for (auto& [text, kind] : cases)
    {
        auto line = ControlLine::parse (text);
        EXPECT_EQ ((int) line.kind, (int) kind) << text;
        // Only invalid lines carry error text.
        EXPECT_EQ (line.error.isNotEmpty(), kind == Kind::invalid) << text;
    }

    EXPECT_EQ (ControlLine::parse (R"({"cmd": "silence", "seconds": 0.5})").seconds, 0.5);
    EXPECT_FALSE (ControlLine::parse (R"({"cmd": "pongs-only", "on": false})").on);
    // on defaults to true when it is left out.
    EXPECT_TRUE (ControlLine::parse (R"({"cmd": "pongs-only"})").on);
    EXPECT_EQ (ControlLine::parse (R"({"cmd": "load-show", "file": "/tmp/a.json"})").file, "/tmp/a.json");
    // Two hex digits make one byte, so 00ff gives 2 bytes.
    EXPECT_EQ (ControlLine::parse (R"({"rawHex": "00ff"})").raw.getSize(), 2u);
}

TEST (CommandLine, TakesEveryFlag)
{
    // Value flags take the next argument; --pongs-only and --no-announce stand alone.
    auto parsed = CommandLine::parse (
        { "--listen-port", "19212", "--remote", "10.0.0.9", "--remote-port", "19211", "--name", "Front of House",
            "--pin", "0042", "--pongs-only", "--silent-for", "2.5", "--refresh-ms", "0", "--no-announce" });

    ASSERT_EQ (parsed.error, "");
    auto& options = parsed.options;
    EXPECT_EQ (options.listenPort, 19212);
    EXPECT_EQ (options.fixedRemoteAddress, "10.0.0.9");
    EXPECT_EQ (options.remotePort, 19211);
    EXPECT_EQ (options.hostName, "Front of House");
    EXPECT_EQ (options.pin, "0042");
    EXPECT_TRUE (options.pongsOnly);
    EXPECT_EQ (options.silentForSeconds, 2.5);
    EXPECT_EQ (options.refreshMs, 0);
    EXPECT_FALSE (parsed.announce);
    EXPECT_FALSE (parsed.showHelp);
    // Even without --show the options carry a show, the built-in main one.
    ASSERT_TRUE (options.show.has_value());
    EXPECT_EQ (options.show->name, BuiltInShows::mainShow().name);

    auto defaults = CommandLine::parse ({});
    EXPECT_EQ (defaults.error, "");
    EXPECT_EQ (defaults.options.listenPort, 9212);
    EXPECT_EQ (defaults.options.remotePort, 9211);
    EXPECT_EQ (defaults.options.hostName, "QUENTARO Sim");
    EXPECT_TRUE (defaults.options.pin.isEmpty());
    EXPECT_TRUE (defaults.announce);

    // --no-show leaves the options without a show.
    EXPECT_FALSE (CommandLine::parse ({ "--no-show" }).options.show.has_value());
    EXPECT_TRUE (CommandLine::parse ({ "--help" }).showHelp);
}

TEST (CommandLine, RefusesWhatItCannotStartWith)
{
    // A pin needs exactly four digits, and ports 0 and 70000 are refused. --show with an
    // unreadable path reports that path, and --show together with --no-show is refused.
    const std::pair<juce::StringArray, const char*> cases[] = {
        { { "--pin", "123" }, "--pin needs four digits" },
        { { "--pin", "12a4" }, "--pin needs four digits" },
        { { "--pin" }, "--pin needs a value" },
        { { "--listen-port", "0" }, "--listen-port needs a whole number" },
        { { "--listen-port", "70000" }, "--listen-port needs a whole number" },
        { { "--remote-port", "x" }, "--remote-port needs a whole number" },
        { { "--silent-for", "-1" }, "--silent-for needs a number of seconds" },
        { { "--refresh-ms", "1.5" }, "--refresh-ms needs a whole number" },
        { { "--show", "/no/such/show.json" }, "/no/such/show.json" },
        { { "--show", "a.json", "--no-show" }, "exclude each other" },
        { { "--verbose" }, "unknown option --verbose" },
    };

    for (auto& [arguments, reason] : cases)
    {
        auto error = CommandLine::parse (arguments).error;
        EXPECT_TRUE (error.contains (reason)) << arguments.joinIntoString (" ") << " gave: " << error;
    }
}

TEST (CommandLine, HelpNamesEveryFlagAndControlLine)
{
    auto help = CommandLine::helpText();

    // --remote has a trailing space so that it cannot match inside --remote-port. Control names
    // are quoted as they appear in JSON.
    for (auto* item :
        { "--listen-port", "--remote ", "--remote-port", "--name", "--show", "--no-show", "--pin", "--pongs-only",
            "--silent-for", "--refresh-ms", "--no-announce", "--help", "\"silence\"", "\"pongs-only\"", "\"load-show\"",
            "\"unload-show\"", "\"switch-show\"", "\"disconnect\"", "\"state\"", "\"rawHex\"", "\"RCType\"" })
        EXPECT_TRUE (help.contains (item)) << item;
}
