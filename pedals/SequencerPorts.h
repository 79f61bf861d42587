#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

/**
    Which ports of the ALSA sequencer the program listens to, decided from the sequencer's own
    events: the ports there when it starts, then the system announce port's "port started",
    "port changed", "port exited" and "client exited". A port is opened when it is a device's
    or another program's output (others may read from it and subscribe to it, and it does not
    hide itself), and neither Midi Through (a pedal routed through it would fire twice), nor
    the system's, nor one of this program's own. A port is opened once, however often it is
    announced; one that goes is closed, and one that comes back, whatever its client and port
    numbers (a USB device plugged back takes its old ones), is opened afresh: a new
    subscription, its controllers' state forgotten. Plain logic; the sequencer calls that
    act on the answers stay outside.
*/
class SequencerPorts
{
public:
    struct Address
    {
        int client = 0, port = 0;

        bool operator<(const Address& other) const
        {
            return client != other.client ? client < other.client : port < other.port;
        }

        bool operator== (const Address& other) const { return client == other.client && port == other.port; }
    };

    /** What the sequencer tells of a port (read from it when it is announced). */
    struct Port
    {
        Address address;
        juce::String clientName, portName;
        bool readable = false; // others may read it and subscribe to it
        bool noExport = false; // it asks not to be connected to
        int clientProcess = 0; // the process of a program's client; 0 for the kernel's
    };

    /** What to do with a port: start listening to it, or stop (it went, or changed so that it
        is no longer an input). A closed port's controllers are forgotten. */
    struct Action
    {
        enum class Kind
        {
            open,
            close
        };

        Kind kind;
        Address address;
        juce::String name;

        bool operator== (const Action& other) const
        {
            return kind == other.kind && address == other.address && name == other.name;
        }
    };

    /** ownClient: this program's client; ownProcess: its process id. */
    SequencerPorts (int ownClient, int ownProcess);

    /** A port found at the start, or announced as changed: opened if it is an input and was
        not, closed if it no longer is one. */
    std::vector<Action> portFound (const Port& port);

    /** A port announced as started: a new port, even where one of the same numbers is open
        (its exit went unseen, as when the sequencer's events overflowed): that one is closed
        and this one opened afresh. */
    std::vector<Action> portStarted (const Port& port);

    std::vector<Action> portExited (Address address);

    /** The ports there now, when what happened in between is unknown (the sequencer's events
        overflowed): every port open is closed and each input present opened afresh, so that
        none is left with a subscription that died unseen. */
    std::vector<Action> resync (const std::vector<Port>& present);
    std::vector<Action> clientExited (int client);

    /** Whether a port is one to listen to. */
    bool isInput (const Port& port) const;

    /** The ports listened to now, by name ("Client: Port", or the client's name alone when it is
        the same), in the sequencer's order. */
    juce::StringArray openNames() const;

    bool isOpen (Address address) const { return open.count (address) != 0; }

    static constexpr int systemClient = 0;

private:
    static juce::String nameOf (const Port& port);

    int ownClient, ownProcess;
    std::map<Address, juce::String> open;
};
