/*
 * Turns the simulator's argument list into a CommandLine: the simulator's options, the help and
 * announce switches, the DNS-SD service name, or the first error found. An Arguments cursor walks
 * the list, hands out each flag, and reads the value after the flags that need one. It checks
 * whole numbers against a range and seconds against a digits-and-point form. The first failure is
 * stored in the result's error and ends the walk, so later arguments are never looked at. The
 * rules that tie flags together, and the reading of a show file, come only after the walk, so a
 * bad flag never costs a file read.
 */
#include "tools/host-sim/CommandLine.h"

#include <cmath>

namespace
{
/** Walks the arguments, taking values after the flags that need one. */
class Arguments
{
public:
    // Holds references, not copies: the argument list and the error string must outlive the
    // cursor. In parse, the error is the result's own field, so a failure recorded here is already
    // in the result.
    Arguments (const juce::StringArray& argumentsToRead, juce::String& errorToSet)
        : arguments (argumentsToRead), error (errorToSet)
    {}

    // True once every argument is taken or any error is set. This is what stops parse's loop at
    // the first failure instead of reporting a later one.
    bool done() const { return next >= arguments.size() || error.isNotEmpty(); }
    // Does no bounds check of its own: parse calls it only after done() says more is left, and
    // value() tests the count first.
    juce::String take() { return arguments[next++]; }

    // A value-taking flag consumes the next argument whatever it looks like, so "--name --pin"
    // names the host "--pin". A flag given last is an error, and the empty string returned then is
    // never used, because the error ends the walk.
    juce::String value (const juce::String& flag)
    {
        if (next >= arguments.size())
        {
            fail (flag + " needs a value");
            return {};
        }

        return take();
    }

    // Returns the parsed number even when it fails; the caller stores it, but the error stops the
    // simulator from starting.
    int integer (const juce::String& flag, int minimum, int maximum)
    {
        auto text = value (flag);

        // Plain digits only, 1 to 9 of them, so getIntValue cannot overflow an int and a sign is
        // refused; only then is the range checked. Example: "70000" for a port passes the digit
        // test but is above 65535 and fails, and "-5" fails on the minus sign. The error.isEmpty()
        // test keeps value()'s "needs a value" message when the flag had nothing after it.
        if (error.isEmpty()
            && (! text.containsOnly ("0123456789") || text.isEmpty() || text.length() > 9
                || text.getIntValue() < minimum || text.getIntValue() > maximum))
            fail (flag + " needs a whole number from " + juce::String (minimum) + " to " + juce::String (maximum));

        return text.getIntValue();
    }

    // Only digits and points pass, so negative numbers and exponents are refused. A very long run
    // of digits can convert to infinity, which std::isfinite turns away.
    double seconds (const juce::String& flag)
    {
        auto text = value (flag);
        auto number = text.getDoubleValue();

        if (error.isEmpty() && (! text.containsOnly ("0123456789.") || text.isEmpty() || ! std::isfinite (number)))
            fail (flag + " needs a number of seconds");

        return number;
    }

    // Keeps the first reason only, so a later failure in the same walk cannot overwrite the one
    // that stopped it.
    void fail (const juce::String& reason)
    {
        if (error.isEmpty())
            error = reason;
    }

private:
    const juce::StringArray& arguments;
    juce::String& error;
    // Index of the next argument take() will hand out; only take() advances it.
    int next = 0;
};
} // namespace

// Each flag is matched in turn. Flags that are repeated simply overwrite their earlier value, and
// anything unmatched is an error.
CommandLine CommandLine::parse (const juce::StringArray& arguments)
{
    CommandLine result;
    auto& options = result.options;
    Arguments args (arguments, result.error);
    // The show choice is held until the walk ends, because --show and --no-show may come in either
    // order and must be checked against each other.
    juce::String showFile;
    bool noShow = false;

    while (! args.done())
    {
        auto flag = args.take();

        if (flag == "--help" || flag == "-h")
            result.showHelp = true;
        else if (flag == "--listen-port")
            options.listenPort = args.integer (flag, 1, 65535);
        else if (flag == "--remote-port")
            options.remotePort = args.integer (flag, 1, 65535);
        else if (flag == "--remote")
            options.fixedRemoteAddress = args.value (flag);
        else if (flag == "--send-from")
            options.sendFromAddress = args.value (flag);
        else if (flag == "--name")
            options.hostName = args.value (flag);
        else if (flag == "--show")
            showFile = args.value (flag);
        else if (flag == "--no-show")
            noShow = true;
        else if (flag == "--pin")
        {
            options.pin = args.value (flag);

            // The remote's PIN field takes four characters; a host asking for more could
            // never be paired.
            if (options.pin.length() != 4 || ! options.pin.containsOnly ("0123456789"))
                args.fail ("--pin needs four digits");
        }
        else if (flag == "--pongs-only")
            options.pongsOnly = true;
        else if (flag == "--silent-for")
            options.silentForSeconds = args.seconds (flag);
        else if (flag == "--refresh-ms")
            options.refreshMs = args.integer (flag, 0, 3600000);
        else if (flag == "--minimal")
            options.minimal = true;
        else if (flag == "--no-announce")
            result.announce = false;
        else if (flag == "--service-name")
        {
            result.serviceName = args.value (flag);

            // A DNS-SD service instance name is one label: 1 to 63 bytes of UTF-8.
            const auto bytes = result.serviceName.getNumBytesAsUTF8();

            // Counted in UTF-8 bytes, not characters. For example, 32 two-byte characters make 64
            // bytes, and that name fails.
            if (bytes < 1 || bytes > 63)
                args.fail ("--service-name needs 1 to 63 bytes of UTF-8");
        }
        else
            args.fail ("unknown option " + flag);
    }

    // Help and errors return before the show rules, so "--help --show FILE" never opens the file.
    if (result.error.isNotEmpty() || result.showHelp)
        return result;

    // Setting both flags is an error whichever comes first, and no file is read.
    if (noShow && showFile.isNotEmpty())
    {
        result.error = "--show and --no-show exclude each other";
        return result;
    }

    // --no-show clears any show the options held. Without either flag, options.show is left as
    // Options sets it. On a failed read, result.error is passed in for the read to report into.
    if (noShow)
        options.show.reset();
    else if (showFile.isNotEmpty())
        options.show = HostSimulator::readShowFile (showFile, result.error);

    return result;
}

// The text is written out by hand, not built from parse or ControlLine. A flag or command added
// there needs its line here as well.
juce::String CommandLine::helpText()
{
    return R"(usage: quentaro-host-sim [options]

A stand-in for the QUENTARO host: it listens for the remote on UDP, pairs it, plays a show
and reports what plays. Every record received is printed on standard output as one JSON line
({"RCType": N, "props": {...}, "children": [...]}); notable events are printed as
{"event": "...", ...} lines, the first always {"event": "listening", "port": N}. It announces
itself by DNS-SD as a service of type "_quentaroremote._udp" on its listening port and reports
{"event": "announced", "name": ...} with the name the service got, or
{"event": "announce-failed"} (no DNS-SD daemon, for instance), and runs on either way. It runs
until SIGINT or SIGTERM, and then sends HostDisconnect to the remote it knows and withdraws the
announcement.

Options:
  --listen-port N    UDP port for the remote's records (default 9212)
  --remote ADDRESS   always send to this address (default: the last "IP" the remote announced)
  --remote-port N    the remote's UDP port (default 9211)
  --send-from ADDRESS
                     send from this local address, whichever one the remote's records came to
                     (a host answering from another of its addresses)
  --name NAME        host name sent in the show information (default "QUENTARO Sim")
  --show FILE        load this show document (a JSON array of songs) instead of the built-in show;
                     positions are seconds, a song may add "length" (seconds) and "id"
  --no-show          start without a show: the show information says ShowID -1
  --pin NNNN         ask remotes for this four-digit PIN before serving them
  --pongs-only       start answering pings only
  --silent-for N     start silent for N seconds: send and answer nothing
  --refresh-ms N     repeat the cue state (and the transport when not playing) every N ms to
                     the paired remote (default 1000; 0: never)
  --minimal          behave as the least a host must do: show information only in answer to
                     connection requests and PINs, every other record once after pairing (again
                     after a remote's hello) and then only when it changes; nothing repeated
  --service-name NAME
                     the DNS-SD service name the host announces (default: the --name)
  --no-announce      do not announce the host by DNS-SD
  --help, -h         print this text

Positions are seconds of the song: marker, tempo and time-signature positions and "SetPos"
may have fractions, the transport's "pos" and "maxpos" are whole seconds (the position rounded
down, the song's length rounded up); "time" is HH:MM:SS:FF at 30 frames per second. While a
song plays the transport is sent 10 times a second.

Standard input, one JSON object a line:
  {"RCType": N, "props": {...}, "children": [...]}
                          send this record to the remote as it is (even during a fault)
  {"rawHex": "..."}       send these bytes as the "/quentaro" blob
  {"cmd": "silence", "seconds": N}
                          send and answer nothing for N seconds; records are still printed
                          but not acted on, and the song plays on
  {"cmd": "pongs-only", "on": true|false}
                          answer pings only; commands are still carried out
  {"cmd": "lose-next-pin"}
                          the next PIN is lost on the way: not read, not answered, and a
                          "pin-lost" event says so
  {"cmd": "ignore-next-cue", "on": true|false}
                          take no SetNextCue: the next cue stays, nothing answers it (the
                          cue state still repeats), and an "ignored" event says so
  {"cmd": "load-show"}    load the built-in show and announce it
  {"cmd": "load-show", "file": PATH}
                          load a show document and announce it
  {"cmd": "unload-show"}  drop the show and announce ShowID -1
  {"cmd": "reload-show"}  announce ShowID -1, then the same show again under the same ShowID
  {"cmd": "switch-show"}  switch to the other built-in show (new ShowID and name) and announce it
  {"cmd": "disconnect"}   send HostDisconnect and forget the remote (and its pairing)
  {"cmd": "state"}        print {"event": "state", ...}: transport, cues, position, loop, show,
                          remote, pairing and faults

Events: listening, announced, announce-failed, show-loaded, show-unloaded, pin-required, pin-accepted, pin-rejected,
unpaired, fault-started, fault-ended, song-ended, hot-cue, media-missing, goodbye, no-remote,
bad-input, ignored, not-a-record, state.
)";
}
