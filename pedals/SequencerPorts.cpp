/*
 * Keeps a map from each open port's address to its display name. Every call compares an event with
 * that map, updates it, and returns the open and close actions that bring the subscriptions into
 * line. The map is ordered by client, then port, so resync's closes and openNames follow that
 * order.
 */
#include "pedals/SequencerPorts.h"

SequencerPorts::SequencerPorts (int ownClientToUse, int ownProcessToUse)
    : ownClient (ownClientToUse), ownProcess (ownProcessToUse)
{}

bool SequencerPorts::isInput (const Port& port) const
{
    if (! port.readable || port.noExport)
        return false;

    if (port.address.client == systemClient || port.address.client == ownClient)
        return false;

    // Another client of this same program (none today, but a library may open one).
    if (port.clientProcess != 0 && port.clientProcess == ownProcess)
        return false;

    // The kernel's loop-back client: what reaches it comes from one of the other ports too.
    return port.clientName != "Midi Through";
}

juce::String SequencerPorts::nameOf (const Port& port)
{
    // Client "Foo" with port "" or "Foo" gives "Foo", and with port "Out" it gives "Foo: Out".
    if (port.portName.isEmpty() || port.portName == port.clientName)
        return port.clientName;

    // Devices name their ports after themselves ("nanoKONTROL2: nanoKONTROL2 _ CTRL").
    if (port.portName.startsWith (port.clientName))
        return port.portName;

    return port.clientName + ": " + port.portName;
}

std::vector<SequencerPorts::Action> SequencerPorts::portStarted (const Port& port)
{
    // Close first, then open. A port whose exit went unseen yields a close followed by an open of
    // the same address, and a port not open yields the open alone.
    auto actions = portExited (port.address);
    const auto opened = portFound (port);
    actions.insert (actions.end(), opened.begin(), opened.end());
    return actions;
}

std::vector<SequencerPorts::Action> SequencerPorts::portFound (const Port& port)
{
    // There are four cases: a new input is opened, a former input is closed, an open input is
    // renamed in place with no action, and anything else is ignored.
    const auto wasOpen = isOpen (port.address);
    const auto input = isInput (port);

    if (input && ! wasOpen)
    {
        open[port.address] = nameOf (port);
        // The action carries the name just stored, so an open and its later close name the port
        // alike.
        return { { Action::Kind::open, port.address, open[port.address] } };
    }

    if (! input && wasOpen)
        return portExited (port.address);

    // Announced again, or renamed: the subscription stands.
    if (input)
        open[port.address] = nameOf (port);

    return {};
}

std::vector<SequencerPorts::Action> SequencerPorts::portExited (Address address)
{
    const auto it = open.find (address);

    if (it == open.end())
        return {};

    Action closed { Action::Kind::close, address, it->second };
    open.erase (it);
    return { closed };
}

std::vector<SequencerPorts::Action> SequencerPorts::resync (const std::vector<Port>& present)
{
    std::vector<Action> actions;

    for (const auto& [address, name] : open)
        actions.push_back ({ Action::Kind::close, address, name });

    // Cleared before reopening, so portFound sees every present input as not open and opens it
    // afresh, even one that was open a moment ago.
    open.clear();

    for (const auto& port : present)
    {
        const auto opened = portFound (port);
        actions.insert (actions.end(), opened.begin(), opened.end());
    }

    return actions;
}

std::vector<SequencerPorts::Action> SequencerPorts::clientExited (int client)
{
    std::vector<Action> actions;

    for (auto it = open.begin(); it != open.end();)
    {
        if (it->first.client == client)
        {
            actions.push_back ({ Action::Kind::close, it->first, it->second });
            // erase returns the next entry, so the loop moves on without using the erased
            // iterator.
            it = open.erase (it);
        }
        else
        {
            ++it;
        }
    }

    return actions;
}

juce::StringArray SequencerPorts::openNames() const
{
    juce::StringArray names;

    // Names come in map order: by client, then by port.
    for (const auto& [address, name] : open)
        names.add (name);

    return names;
}
