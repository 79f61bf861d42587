/*
 * Gives the client its life, its sockets and its timer. The constructor wires the link's callbacks
 * for received and foreign messages into this client, and gives the core steady clocks and this
 * machine's address lookups. stop tears it all down once. Each record leaves through sendRaw as
 * one "/quentaro" blob. One timer drives the core's tick and is re-armed for whatever the core
 * says is due next. The stopped flag, which stop sets first, is checked before each record send,
 * host move and tick, so none of them act after tear-down.
 */
#include "protocol/RCClient.h"

#include "protocol/LocalAddress.h"
#include "protocol/MessageFormat.h"

const juce::String RCClient::address { "/quentaro" };

//==============================================================================
RCClient::RCClient (ClientListener& listenerToUse)
    : listener (listenerToUse), core (listenerToUse, *this),
      link ([this] (const juce::OSCMessage& message, const juce::String& source)
          { oscMessageReceived (message, source); },
          [this] (const juce::OSCMessage& message) { return judgeForeign (message); })
{
    core.clock = [] { return steadySeconds(); };
    core.millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
    core.msIntoSecond = [] { return steadyMsIntoSecond(); };
    core.localInterfaces = [] { return LocalAddress::interfaces(); };
    core.routeToHost = [] (const juce::String& host) { return LocalAddress::routeTo (host); };
}

RCClient::~RCClient()
{
    // Message thread (the receiver thread never holds the last reference, see PostedRecord).
    stop();
}

void RCClient::stop()
{
    // Setting stopped first makes a datagram arriving from now on be dropped on the receiver thread.
    if (! stopped.exchange (true))
    {
        // Runs once only: the exchange turns a later call, such as the destructor's after an
        // explicit stop, into a no-op.
        stopTicking();
        core.end();
        link.closeSender();
        link.disconnectReceiver();
        receiverConnected = false;
        positionDragging = false;
    }
}

bool RCClient::connectReceiver()
{
    auto bound = link.connectReceiver (receivePort);
    // This records that the attempt was made; whether the port was bound is known only from the
    // return value.
    receiverConnected = true;
    return bound;
}

bool RCClient::isCurrent() const
{
    return listener.isCurrentClient (*this);
}

bool RCClient::openSender (const juce::String& hostText)
{
    const auto opened = link.openSender (hostText, hostPort);
    // The core starts on this host whether or not the socket opened, and only the returned value
    // reports a failure.
    core.start (hostText);
    return opened;
}

//==============================================================================
void RCClient::sendRaw (const void* data, size_t size)
{
    // With no sender socket the bytes are neither stamped nor sent; they are dropped silently.
    if (! link.hasSender())
        return;

    auto bytes = MessageRecord::stampAddress (data, size, core.localAddress);

    juce::OSCMessage message { juce::OSCAddressPattern (address) };
    message.addBlob (std::move (bytes));
    link.send (message);
}

void RCClient::send (const juce::ValueTree& record)
{
    if (stopped.load())
        return;

    auto bytes = MessageRecord::toBytes (record);
    sendRaw (bytes.getData(), bytes.getSize());
}

void RCClient::sendPosition (double position)
{
    core.send (RCType::SetPosition, { { "SetPos", MessageFormat::position (position) } });
}

//==============================================================================
HostAddresses::Step RCClient::followHost (const juce::StringArray& listedAddresses, bool holdOff)
{
    if (stopped.load())
        return {};

    auto step = core.followHost (listedAddresses, holdOff);

    // Only when the core moves to another address are all the listed addresses accepted as
    // sources.
    if (step.moveTo.isNotEmpty())
        link.setOtherHostAddresses (listedAddresses);

    return step;
}

void RCClient::moveTo (const juce::String& hostAddress, const juce::StringArray& otherHostAddresses)
{
    // The link takes the other addresses only when the core has actually moved.
    if (! stopped.load() && core.moveTo (hostAddress, true))
        link.setOtherHostAddresses (otherHostAddresses);
}

//==============================================================================
juce::int32 RCClient::steadySeconds()
{
    // Offset well past the liveness times, so that "never heard" (a deadline of 0) is long over
    // from the first tick, however recently the system started.
    constexpr juce::int32 neverHeardLongAgo = 1 << 20;
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Example: 100 s since the clock's epoch gives 100 + 1048576 = 1048676, so a deadline of 0
    // already lies about twelve days in the past.
    return (juce::int32) std::chrono::duration_cast<std::chrono::seconds> (since).count() + neverHeardLongAgo;
}

juce::uint32 RCClient::steadyMsIntoSecond()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    // Example: 12345 ms since the epoch gives 345.
    return (juce::uint32) (std::chrono::duration_cast<std::chrono::milliseconds> (since).count() % 1000);
}

void RCClient::startTicking()
{
    ticking = true;
    armTick (ConnectionMachine::busyTickMs);
}

void RCClient::stopTicking()
{
    ticking = false;
    stopTimer();
}

void RCClient::armTick (juce::uint32 ms)
{
    tickDueMs = core.millisecondClock() + ms;
    // tickDueMs keeps the exact due time that wakeWithin compares against; a zero delay still arms
    // the timer, for 1 ms.
    startTimer ((int) juce::jmax (1u, ms));
}

void RCClient::wakeWithin (juce::uint32 ms)
{
    if (! ticking || stopped.load())
        return;

    // No later than the tick armed: re-arming would wake the timer thread for nothing.
    if (isTimerRunning() && ConnectionMachine::isDue (tickDueMs, core.millisecondClock() + ms))
        return;

    // Example: with a tick due in 500 ms, wakeWithin (800) leaves it alone, while wakeWithin (100)
    // re-arms the timer for 100 ms.
    armTick (ms);
}

void RCClient::timerCallback()
{
    if (stopped.load())
        return;

    // Records the link ignored since the last tick reach the core before it ticks, so this tick
    // takes them into account.
    const auto ignored = link.takeIgnoredRecords();
    core.recordsIgnored (ignored.count, ignored.soleSource);
    const auto next = core.tick();

    // Checked again after the tick: if ticking was turned off or the client stopped in the
    // meantime, the timer is not re-armed.
    if (! ticking || stopped.load())
        return;

    if (next.has_value())
        armTick (*next);
    else
        stopTimer(); // only the operator or the host moves things on now (wakeWithin)
}
