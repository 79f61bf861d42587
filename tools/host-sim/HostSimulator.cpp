/*
 * Runs the simulated host. It receives OSC messages on the listening port, turns each "/quentaro"
 * blob into a record, prints it as a JSON line, and acts on it under the shared lock. The link
 * decides pairing, silence and pongs-only, and the player holds the show and transport.
 * HostRecords turns the player's state into the records sent back through the OSC sender to the
 * link's address. start must run before records can arrive, and the destructor stops the clock
 * thread before saying goodbye. Output lines pass through the sink under a lock of their own.
 */
#include "tools/host-sim/HostSimulator.h"

#include "protocol/MessageRecord.h"
#include "tools/host-sim/HostRecords.h"
#include "tools/host-sim/RecordJson.h"

namespace
{
// Keys are set after "event", so a value keyed "event" would replace the name. The var takes over
// the reference-counted object.
juce::var eventObject (const juce::String& name, std::initializer_list<std::pair<const char*, juce::var>> values)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("event", name);

    for (auto& [key, value] : values)
        object->setProperty (key, value);

    return juce::var (object);
}

juce::String oneLine (const juce::var& value)
{
    // Single-line spacing keeps each event to one output line, which the line-per-record output
    // depends on.
    return juce::JSON::toString (value, juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::singleLine));
}
} // namespace

// Minimal mode forces refreshMs to 0 whatever --refresh-ms asked for, so nothing is repeated on
// the clock.
HostSimulator::HostSimulator (Options optionsToUse, LineSink sinkToUse)
    : options (std::move (optionsToUse)), sink (std::move (sinkToUse)), link (options.pin, options.fixedRemoteAddress)
{
    if (options.minimal)
        options.refreshMs = 0;
}

// The stop flag is set under clockLock, and the thread is woken before the join, so a clock thread
// waiting on clockWake sees the flag. The goodbye that follows is then sent with no clock thread
// running.
HostSimulator::~HostSimulator()
{
    {
        std::lock_guard<std::mutex> guard (clockLock);
        clockStopping = true;
    }

    clockWake.notify_all();

    if (clock.joinable())
        clock.join();

    disconnect();
    removeListener (this);
    sender.disconnect();
}

std::optional<ShowDocument> HostSimulator::readShowFile (const juce::String& path, juce::String& error)
{
    // A relative path is resolved against the working directory. Shows read from a file always get
    // the MIDI-only hot cues, replacing whatever the document held.
    auto show = ShowDocument::fromFile (juce::File::getCurrentWorkingDirectory().getChildFile (path), error);

    if (show)
        show->hotCues = BuiltInShows::fileShowHotCues();

    return show;
}

bool HostSimulator::start()
{
    addListener (this);

    // Until a remote is heard, the sender is aimed at the fixed address or the local machine. Each
    // send names its target through sendToIPAddress anyway.
    const auto firstTarget = options.fixedRemoteAddress.isNotEmpty() ? options.fixedRemoteAddress : "127.0.0.1";

    // A host that answers from another of its addresses than the one it is asked on.
    if (options.sendFromAddress.isNotEmpty())
    {
        // Port 0 lets the system choose the port on the given local address.
        if (! sendSocket.bindToPort (0, options.sendFromAddress)
            || ! sender.connectToSocket (sendSocket, firstTarget, options.remotePort))
            return false;
    }
    else if (! sender.connect (firstTarget, options.remotePort))
    {
        return false;
    }

    {
        // Loaded before the port opens, so that the first record already finds the show.
        std::lock_guard<std::mutex> guard (lock);

        if (options.show)
        {
            // Each loaded show gets the next number after lastShowId. The copy in the options is
            // dropped once it is loaded.
            player.loadShow (*options.show, ++lastShowId);
            options.show.reset();
        }
    }

    // The faults asked for at start are in place before the first record can arrive (they are
    // reported after "listening", which comes first).
    const auto started = Clock::now();

    {
        std::lock_guard<std::mutex> guard (lock);

        if (options.pongsOnly)
            link.setPongsOnly (true);

        // Capped at a year before converting to microseconds, so the int64 cannot overflow.
        // Example: 1.5 s becomes 1500000 µs.
        if (options.silentForSeconds > 0.0)
            link.silenceUntil (started
                + std::chrono::microseconds (
                    (juce::int64) (std::min (options.silentForSeconds, 365.0 * 24 * 3600) * 1.0e6)));
    }

    if (! connect (options.listenPort))
        return false;

    // Written directly, before the show and fault events below, so "listening" is always the first
    // line.
    emit ("{\"event\": \"listening\", \"port\": " + juce::String (options.listenPort) + "}");

    {
        std::lock_guard<std::mutex> guard (lock);
        auto now = Clock::now();

        if (player.hasShow())
            emitEvent ("show-loaded",
                { { "showId", player.getShowId() }, { "showName", player.getShow()->name },
                    { "songs", player.getShow()->size() } });

        if (options.pongsOnly)
            emitEvent ("fault-started", { { "fault", "pongs-only" } });

        if (options.silentForSeconds > 0.0)
            silence (options.silentForSeconds, started);

        // The tick and refresh clocks are both measured from the moment listening began.
        lastTick = lastRefresh = now;
    }

    clock = std::thread ([this] { runClock(); });
    return true;
}

juce::String HostSimulator::getRemoteAddress() const
{
    std::lock_guard<std::mutex> guard (lock);
    return link.getAddress();
}

//==============================================================================
bool HostSimulator::sendBytesLocked (const juce::MemoryBlock& bytes)
{
    // Nothing is sent until a remote address is known; false tells the caller nothing went out.
    auto target = link.getAddress();

    if (target.isEmpty())
        return false;

    juce::OSCMessage message { juce::OSCAddressPattern ("/quentaro") };
    message.addBlob (bytes);
    return sender.sendToIPAddress (target, options.remotePort, message);
}

bool HostSimulator::sendLocked (const juce::ValueTree& record)
{
    return sendBytesLocked (MessageRecord::toBytes (record));
}

// In minimal mode, a state record goes out only when its bytes differ from the last one sent of
// the same RCType. Clearing lastStateSent on Hello makes every state go out once more.
bool HostSimulator::sendStateLocked (const juce::ValueTree& record)
{
    if (! options.minimal)
        return sendLocked (record);

    auto bytes = MessageRecord::toBytes (record);
    auto& last = lastStateSent[MessageRecord::integer (record, MessageRecord::rcType)];

    if (last == bytes)
        return false;

    last = bytes;
    return sendBytesLocked (bytes);
}

// The public senders take the lock; the *Locked ones expect the caller to hold it already.
bool HostSimulator::sendBlob (const juce::MemoryBlock& bytes)
{
    std::lock_guard<std::mutex> guard (lock);
    return sendBytesLocked (bytes);
}

bool HostSimulator::send (const juce::ValueTree& record)
{
    std::lock_guard<std::mutex> guard (lock);
    return sendLocked (record);
}

//==============================================================================
void HostSimulator::oscMessageReceived (const juce::OSCMessage& message)
{
    // Receiver thread.
    if (message.getAddressPattern().toString() != "/quentaro" || message.size() != 1 || ! message[0].isBlob())
    {
        emit ("{\"event\": \"ignored\"}");
        return;
    }

    // The lock is taken before emit's outputLock and never the other way round. Each record's line
    // and the replies to it stay in order with work done on other threads.
    auto& blob = message[0].getBlob();
    auto record = MessageRecord::fromBytes (blob.getData(), blob.getSize());

    if (! record.isValid())
    {
        emit ("{\"event\": \"not-a-record\", \"bytes\": " + juce::String ((int) blob.getSize()) + "}");
        return;
    }

    std::lock_guard<std::mutex> guard (lock);
    emit (RecordJson::toJson (record));
    handleRecord (record);
}

void HostSimulator::oscBundleReceived (const juce::OSCBundle&)
{
    emit ("{\"event\": \"ignored\"}");
}

void HostSimulator::handleRecord (const juce::ValueTree& record)
{
    auto now = Clock::now();
    // The remote's announced IP is noted before the silence check, so even a silent host keeps
    // track of where the remote is.
    link.heard (MessageRecord::text (record, MessageRecord::ip));

    // A silent host has, as far as the remote can tell, vanished: it neither answers nor acts.
    if (link.isSilent (now))
        return;

    auto type = static_cast<RCType> (MessageRecord::integer (record, MessageRecord::rcType));

    switch (type)
    {
        case RCType::Ping:
            if (link.mayPong (now))
                sendLocked (MessageRecord::build (RCType::Pong, { { "t", MessageRecord::text (record, "t") } }));
            return;

        case RCType::ConnectRequest:
            // A paired remote is announced to again. An unpaired one is asked for its PIN only
            // when mayAnswerPairing allows an answer.
            if (link.isPaired())
            {
                announce (now);
            }
            else if (link.mayAnswerPairing (now))
            {
                sendLocked (MessageRecord::build (RCType::PinRequired));
                emitEvent ("pin-required", { { "remote", link.getAddress() } });
            }
            return;

        case RCType::SubmitPin:
            // As if the datagram had been lost on the way: nothing read, nothing answered.
            if (std::exchange (loseNextPin, false))
            {
                emitEvent ("pin-lost", { { "remote", link.getAddress() } });
                return;
            }

            // A rejected PIN is always reported as an event, but the PinRejected answer goes out
            // only when mayAnswerPairing allows it.
            if (link.submitPin (MessageRecord::text (record, "Pin")) == RemoteLink::PinResult::accepted)
            {
                emitEvent ("pin-accepted", { { "remote", link.getAddress() } });
                announce (now);
            }
            else
            {
                emitEvent ("pin-rejected", { { "remote", link.getAddress() } });

                if (link.mayAnswerPairing (now))
                    sendLocked (MessageRecord::build (RCType::PinRejected));
            }
            return;

        case RCType::Play:
        case RCType::Pause:
        case RCType::Stop:
        case RCType::PlayNext:
        case RCType::PlayPrev:
        case RCType::SetPosition:
        case RCType::SetNextCue:
        case RCType::FireMarker:
        case RCType::SetMarkerLoop:
        case RCType::FireCue:
        case RCType::FireHotCue:
            // Commands from an unpaired remote are reported but never reach the player.
            if (! link.isPaired())
                emitEvent ("unpaired", { { "RCType", (int) type }, { "remote", link.getAddress() } });
            else
                carryOut (type, record, now);
            return;

        // Hello needs no answer, but starts a connection: a minimal host tells it its state once.
        case RCType::Hello: lastStateSent.clear(); return;

        // The host's own kinds coming back are not commands.
        default: return;
    }
}

void HostSimulator::carryOut (RCType type, const juce::ValueTree& record, Clock::time_point now)
{
    // Without a show, every command is dropped and no state is sent back.
    if (! player.hasShow())
        return;

    auto number = [&record] (const char* name) { return MessageRecord::integer (record, name); };

    switch (type)
    {
        case RCType::Play: player.play(); break;
        case RCType::Pause: player.pause(); break;
        case RCType::Stop: player.stop(); break;
        case RCType::PlayNext: player.playNext(); break;
        case RCType::PlayPrev: player.playPrevious(); break;
        case RCType::SetPosition:
            // SetPos is seconds as text; for example, "1.25" becomes 1250 ms.
            player.setPosition (MessageRecord::text (record, "SetPos").getDoubleValue() * 1000.0); // seconds
            break;
        case RCType::SetNextCue:
            // A host that does not take the choice: it keeps its next cue and says nothing.
            if (ignoreNextCue)
            {
                emitEvent ("ignored", { { "RCType", (int) type } });
                return;
            }

            player.setNextCue (number ("ID"));
            break;
        case RCType::FireMarker: player.fireMarker (number ("songCue"), number ("markerNum")); break;
        case RCType::SetMarkerLoop:
            player.setMarkerLoop (number ("songCue"), number ("markerNum"), number ("enabled") != 0);
            break;
        case RCType::FireCue: player.fireCue (number ("cue")); break;
        case RCType::FireHotCue:
        {
            auto name = MessageRecord::text (record, "cueName");
            emitEvent ("hot-cue", { { "cueName", name }, { "known", player.fireHotCue (name) } });
            break;
        }
        default: return;
    }

    // A negative value means no refusal. Taking it clears it, so each refusal is reported once.
    auto refused = player.takeMissingMediaRefusal();

    if (refused >= 0)
        emitEvent ("media-missing", { { "cue", refused } });

    // Every command is confirmed with the state it leaves, changed or not, so that a remote
    // that moved ahead on its own (a next cue chosen locally) is put right.
    if (! link.mayReport (now))
        return;

    sendStateLocked (HostRecords::cueState (player));
    sendStateLocked (HostRecords::transportState (player));

    // The marker loop state is confirmed only after SetMarkerLoop.
    if (type == RCType::SetMarkerLoop)
        sendStateLocked (HostRecords::markerLoopState (player));
}

void HostSimulator::announce (Clock::time_point now)
{
    // lastRefresh moves only when the announcement actually goes out.
    if (! link.mayReport (now))
        return;

    for (auto& record : HostRecords::announcement (options.hostName, player))
    {
        // The show information answers every request; the rest is state.
        if (MessageRecord::integer (record, MessageRecord::rcType) == (int) RCType::ShowInfo)
            sendLocked (record);
        else
            sendStateLocked (record);
    }

    lastRefresh = now;
}

void HostSimulator::goodbye (Clock::time_point now, bool forget)
{
    if (! link.knowsRemote())
    {
        emitEvent ("no-remote");
        return;
    }

    auto remote = link.getAddress();
    // A silent host sends nothing, and the goodbye event then reports "sent" as false.
    auto sent = ! link.isSilent (now) && sendLocked (MessageRecord::build (RCType::HostDisconnect));

    if (forget)
        link.forget();

    emitEvent ("goodbye", { { "remote", remote }, { "sent", sent } });
}

// Passes forget as false: the remote and its pairing are kept after HostDisconnect.
void HostSimulator::sayGoodbye()
{
    std::lock_guard<std::mutex> guard (lock);
    goodbye (Clock::now(), false);
}

//==============================================================================
void HostSimulator::emit (const juce::String& line)
{
    // outputLock keeps lines written from the receiver, the clock and other threads from
    // interleaving. Without a sink, lines are dropped.
    std::lock_guard<std::mutex> guard (outputLock);

    if (sink)
        sink (line);
}

void HostSimulator::emitEvent (const juce::String& name,
    std::initializer_list<std::pair<const char*, juce::var>> values)
{
    emit (oneLine (eventObject (name, values)));
}
