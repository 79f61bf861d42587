/*
 * Drives SequencerPorts and SequencerInputs with port and client events from a MIDI sequencer,
 * checking the open and close actions they return, the names of the open ports and which messages
 * reach a MidiJudge. Readable ports of other devices and programs are opened; the system client,
 * Midi Through, this program's own client and process, write-only ports and ports that hide
 * themselves are not. SequencerInputs puts the port rules before the judge, so a message from a
 * port not open is never judged and a port let go forgets its controllers. Each test runs its
 * steps in order on one object.
 */
#include "pedals/SequencerInputs.h"

#include <gtest/gtest.h>

namespace
{
using Port = SequencerPorts::Port;

// Given to both classes; a port of this client or of this process is never opened.
constexpr int ownClient = 130, ownProcess = 4242;

// device and program differ only in the last field, the process id, which device leaves at 0.
Port device (int client, int port, const char* clientName, const char* portName)
{
    return { { client, port }, clientName, portName, true, false, 0 };
}

Port program (int client, int port, const char* clientName, const char* portName, int process)
{
    return { { client, port }, clientName, portName, true, false, process };
}

// Lists the actions in returned order, as "close 24:0, open 24:0".
std::string text (const std::vector<SequencerPorts::Action>& actions)
{
    std::string out;

    for (const auto& a : actions)
    {
        out += out.empty() ? "" : ", ";
        out += (a.kind == SequencerPorts::Action::Kind::open ? "open " : "close ") + std::to_string (a.address.client)
            + ":" + std::to_string (a.address.port);
    }

    return out;
}
} // namespace

TEST (SequencerPorts, DevicesAndOtherProgramsOutputsOpenOnceAndAPlugBackIsANewSubscription)
{
    struct Step
    {
        const char* what;
        std::function<std::vector<SequencerPorts::Action> (SequencerPorts&)> event;
        std::string actions;
        std::string open; // the overlay's list after it
    };

    // Each wraps one call on SequencerPorts so a step can run it on the shared object.
    const auto found = [] (Port p) { return [p] (SequencerPorts& s) { return s.portFound (p); }; };
    const auto started = [] (Port p) { return [p] (SequencerPorts& s) { return s.portStarted (p); }; };
    const auto exited = [] (int c, int p) { return [c, p] (SequencerPorts& s) { return s.portExited ({ c, p }); }; };
    const auto clientGone = [] (int c) { return [c] (SequencerPorts& s) { return s.clientExited (c); }; };

    // Copies with one flag changed: a port others cannot read from and one marked not to be
    // exported.
    auto writeOnly = device (40, 0, "Synth", "Synth In");
    writeOnly.readable = false;
    auto hidden = program (129, 0, "Bridge", "internal", 77);
    hidden.noExport = true;

    // One sequencer's life, in order.
    const Step steps[] = {
        { "the system's announce and timer ports", found ({ { 0, 1 }, "System", "Announce", true, false, 0 }), "", "" },
        { "Midi Through", found (device (14, 0, "Midi Through", "Midi Through Port-0")), "", "" },
        { "this program's own port", found (program (ownClient, 0, "QUENTARO Remote", "Pedals", ownProcess)), "", "" },
        { "another client of this process", found (program (131, 0, "Helper", "out", ownProcess)), "", "" },
        { "a port others cannot read from", found (writeOnly), "", "" },
        { "a port that hides itself", found (hidden), "", "" },
        { "a foot controller", found (device (24, 0, "FCB1010", "FCB1010 MIDI 1")), "open 24:0", "FCB1010 MIDI 1" },
        { "found again (a rescan, a change of its name): one subscription",
            found (device (24, 0, "FCB1010", "FCB1010 MIDI 1")), "", "FCB1010 MIDI 1" },
        { "another program's output", found (program (128, 0, "TouchOSC Bridge", "out", 900)), "open 128:0",
            "FCB1010 MIDI 1, TouchOSC Bridge: out" },
        { "a second port of one device", started (device (24, 1, "FCB1010", "FCB1010 MIDI 2")), "open 24:1",
            "FCB1010 MIDI 1, FCB1010 MIDI 2, TouchOSC Bridge: out" },
        { "unplugged: its ports exit", exited (24, 0), "close 24:0", "FCB1010 MIDI 2, TouchOSC Bridge: out" },
        { "then its client", clientGone (24), "close 24:1", "TouchOSC Bridge: out" },
        { "a port exiting twice", exited (24, 0), "", "TouchOSC Bridge: out" },
        { "plugged back with the same numbers", started (device (24, 0, "FCB1010", "FCB1010 MIDI 1")), "open 24:0",
            "FCB1010 MIDI 1, TouchOSC Bridge: out" },
        { "plugged back again, its exit never seen: closed and opened afresh",
            started (device (24, 0, "FCB1010", "FCB1010 MIDI 1")), "close 24:0, open 24:0",
            "FCB1010 MIDI 1, TouchOSC Bridge: out" },
        { "a program's port changed to write-only", found (program (128, 0, "TouchOSC Bridge", "out", 900)), "",
            "FCB1010 MIDI 1, TouchOSC Bridge: out" },
        { "",
            [] (SequencerPorts& s)
            {
                auto p = program (128, 0, "TouchOSC Bridge", "out", 900);
                p.readable = false;
                return s.portFound (p);
            },
            "close 128:0", "FCB1010 MIDI 1" },
        { "after lost events: everything present opened afresh, the gone closed",
            [] (SequencerPorts& s)
            {
                return s.resync ({ device (14, 0, "Midi Through", "Midi Through Port-0"),
                    device (28, 0, "nanoKONTROL2", "nanoKONTROL2 _ CTRL") });
            },
            "close 24:0, open 28:0", "nanoKONTROL2 _ CTRL" },
    };

    // Found again while open changes nothing, while started while open closes and reopens the
    // port. An exit of a closed port does nothing, a client's exit closes its remaining ports, and
    // a found port no longer readable is closed. resync closes open ports missing from its list
    // and opens new ones; Midi Through stays closed there too. In the expected lists a device
    // shows its port name, a program "client: port".
    SequencerPorts ports (ownClient, ownProcess);

    for (const auto& step : steps)
    {
        EXPECT_EQ (text (step.event (ports)), step.actions) << step.what;
        // Checked after every step, so an action that leaves the open list wrong fails at that
        // step.
        EXPECT_EQ (ports.openNames().joinIntoString (", ").toStdString(), step.open) << step.what;
    }
}

TEST (SequencerInputs, APortLetGoForgetsItsPedalsAndOnlyPortsListenedToCount)
{
    using Kind = SequencerInputs::Event::Kind;
    const auto fcb = device (24, 0, "FCB1010", "FCB1010 MIDI 1");
    const auto through = device (14, 0, "Midi Through", "Midi Through Port-0");
    const auto bridge = program (128, 0, "Bridge", "out", 900);
    const auto cc = [] (int value) { return MidiStream::Message { { 0xb0, 22, (juce::uint8) value }, 3 }; };
    const MidiStream::Message note36 { { 0x99, 36, 100 }, 3 };

    struct Step
    {
        const char* what;
        Kind kind;
        Port port;
        MidiStream::Message message;
        double atMs;
        std::string actions, press;
    };

    // One sequencer's life, in order, with one judge.
    const Step steps[] = {
        { "Midi Through there at the start", Kind::portFound, through, {}, 0, "", "none" },
        { "the pedal there at the start", Kind::portFound, fcb, {}, 0, "open 24:0", "none" },
        { "its pedal down", Kind::message, fcb, cc (127), 10, "", "CC 22 ch 1" },
        { "the same through Midi Through", Kind::message, through, cc (127), 12, "", "none" },
        { "held: no press", Kind::message, fcb, cc (127), 500, "", "none" },
        { "pulled while held", Kind::portExited, fcb, {}, 600, "close 24:0", "none" },
        { "a message still queued from it", Kind::message, fcb, cc (0), 601, "", "none" },
        { "plugged back, the same numbers", Kind::portStarted, fcb, {}, 900, "open 24:0", "none" },
        { "its first press counts", Kind::message, fcb, cc (127), 1000, "", "CC 22 ch 1" },
        { "a bridge's output appears", Kind::portStarted, bridge, {}, 1500, "open 128:0", "none" },
        { "a note through the bridge", Kind::message, bridge, note36, 2000, "", "Note C1 ch 10" },
        { "the same note from the pedal 4 ms later", Kind::message, fcb, note36, 2004, "", "none" },
        { "plugged back with its exit unseen", Kind::portStarted, fcb, {}, 3000, "close 24:0, open 24:0", "none" },
        { "its held controller counts afresh", Kind::message, fcb, cc (127), 3100, "", "CC 22 ch 1" },
        { "the bridge quits", Kind::clientExited, bridge, {}, 4000, "close 128:0", "none" },
        { "nothing from it counts", Kind::message, bridge, note36, 4100, "", "none" },
    };

    // One judge across all steps. The 12 ms copy from Midi Through gives no press since that port
    // was never opened, and a queued message after an exit is dropped. After each plug back the
    // held controller's 127 counts again. The pedal's note 4 ms after the bridge's is one press,
    // and after the bridge quits its notes give nothing.
    MidiJudge judge;
    SequencerInputs inputs (ownClient, ownProcess, judge);

    for (const auto& step : steps)
    {
        // Each event goes in with its time; the outcome carries the port actions and the judge's
        // verdict.
        const auto outcome = inputs.handle ({ step.kind, step.port, step.message }, step.atMs);
        EXPECT_EQ (text (outcome.actions), step.actions) << step.what;
        const auto press = outcome.verdict.press;
        EXPECT_EQ (press.has_value() ? press->describe().toStdString() : "none", step.press) << step.what;
    }

    // A subscription refused (the port went meanwhile) leaves it closed.
    inputs.notOpened ({ 24, 0 });
    EXPECT_EQ (inputs.handle ({ Kind::message, fcb, cc (0) }, 5000).verdict.press.has_value(), false);
    EXPECT_EQ (inputs.openNames().size(), 0);
}
