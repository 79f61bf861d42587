/*
 * Runs the ALSA sequencer's inputs on the InputThread. run() waits for the device node and opens
 * the sequencer for non-blocking input. It then builds a Session, which creates one writable port,
 * limits delivery to channel messages and announcements, and subscribes to the system announce
 * port. On each wake from poll, readEvents() drains the queue. Each announcement or channel
 * message becomes a SequencerInputs event, and the resulting actions connect or disconnect ports
 * and refresh the names shared under namesLock. When the sequencer fails, the names are cleared,
 * the listener is told, and after a pause of one second the loop opens it again.
 */
#include "pedals/AlsaSequencer.h"

#include <alsa/asoundlib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
// An error handler that drops every alsa-lib message; the constructor installs it for the whole
// process.
void quietAlsa (const char*, int, const char*, int, const char*, ...) {}

/** A channel event's MIDI bytes; none for every other kind. */
std::optional<MidiStream::Message> channelMessageOf (const snd_seq_event_t& event)
{
    MidiStream::Message m;
    // Puts the channel in the status byte's low nibble and masks the data bytes to 7 bits; size
    // says how many of the three bytes count.
    const auto set = [&m] (int status, int channel, int a, int b, int size)
    {
        // Example: a Note On on ALSA channel 2, note 60, velocity 100 gives 0x92, 0x3c, 0x64 with
        // size 3.
        m.bytes = { (juce::uint8) (status | (channel & 0x0f)), (juce::uint8) (a & 0x7f), (juce::uint8) (b & 0x7f) };
        m.size = size;
    };

    const auto& note = event.data.note;
    const auto& control = event.data.control;

    switch (event.type)
    {
        case SND_SEQ_EVENT_NOTEON: set (0x90, note.channel, note.note, note.velocity, 3); break;
        case SND_SEQ_EVENT_NOTEOFF: set (0x80, note.channel, note.note, note.velocity, 3); break;
        case SND_SEQ_EVENT_KEYPRESS: set (0xa0, note.channel, note.note, note.velocity, 3); break;
        case SND_SEQ_EVENT_CONTROLLER: set (0xb0, control.channel, (int) control.param, control.value, 3); break;
        // Program Change and channel pressure carry one data byte, so size 2 leaves the zero third
        // byte unused.
        case SND_SEQ_EVENT_PGMCHANGE: set (0xc0, control.channel, control.value, 0, 2); break;
        case SND_SEQ_EVENT_CHANPRESS: set (0xd0, control.channel, control.value, 0, 2); break;
        case SND_SEQ_EVENT_PITCHBEND:
        {
            // ALSA's bend is signed around 0, while MIDI's is 0 to 16383 centred on 8192. Example:
            // 0 becomes 8192, giving LSB 0 and MSB 64; -8192 becomes 0. The clamp keeps any other
            // value within 14 bits.
            const auto value = juce::jlimit (0, 16383, control.value + 8192);
            set (0xe0, control.channel, value & 0x7f, value >> 7, 3);
            break;
        }
        // Announcements land here too; handle() deals with them before it ever calls this.
        default: return std::nullopt;
    }

    return m;
}
} // namespace

//==============================================================================
/** One opened sequencer: its client, its one input port, and the ports it listens to. */
class AlsaSequencer::Session
{
public:
    Session (AlsaSequencer& ownerToUse, snd_seq_t* seqToUse)
        : owner (ownerToUse), seq (seqToUse), inputs (snd_seq_client_id (seqToUse), (int) ::getpid(), ownerToUse.judge)
    {}

    // The session owns seq: leaving the session's scope in run() closes the sequencer.
    ~Session() { snd_seq_close (seq); }

    bool start()
    {
        snd_seq_set_client_name (seq, "QUENTARO Remote");
        // Other clients can write to and subscribe to this port, which is how their ports are
        // connected to it; the returned index is kept for every later connect and disconnect.
        port = snd_seq_create_simple_port (seq, "Pedals",
            SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
            SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);

        // A false start ends the session before any subscription; run() then clears the names and
        // tries again later.
        if (port < 0)
            return false;

        // Delivered at all: channel messages and the announcements. Everything else a device
        // sends (clock, active sensing, System Exclusive) stays in the kernel.
        snd_seq_client_info_t* info = nullptr;
        // The info lives on this stack frame. Once a type has been added to the filter, the
        // sequencer delivers only the listed types to this client.
        snd_seq_client_info_alloca (&info);
        snd_seq_get_client_info (seq, info);

        for (const auto type :
            { SND_SEQ_EVENT_NOTEON, SND_SEQ_EVENT_NOTEOFF, SND_SEQ_EVENT_KEYPRESS, SND_SEQ_EVENT_CONTROLLER,
                SND_SEQ_EVENT_PGMCHANGE, SND_SEQ_EVENT_CHANPRESS, SND_SEQ_EVENT_PITCHBEND, SND_SEQ_EVENT_CLIENT_EXIT,
                SND_SEQ_EVENT_PORT_START, SND_SEQ_EVENT_PORT_EXIT, SND_SEQ_EVENT_PORT_CHANGE })
            snd_seq_client_info_event_filter_add (info, type);

        snd_seq_set_client_info (seq, info);

        // The announcements first, then the ports there now: one started in between is seen
        // twice, and opened once.
        if (snd_seq_connect_from (seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0)
            return false;

        // The full list of present ports goes to SequencerInputs, and its actions are applied at
        // once.
        apply (inputs.resync (portsPresent()));
        return true;
    }

    /** Reads every event waiting; false when the sequencer failed. */
    bool readEvents()
    {
        for (;;)
        {
            snd_seq_event_t* event = nullptr;
            const auto result = snd_seq_event_input (seq, &event);

            // The client is non-blocking, so -EAGAIN means the queue is empty and run() goes back
            // to poll.
            if (result == -EAGAIN)
                return true;

            // -ENOSPC reports an overrun of the input buffer; resyncing against the ports present
            // replaces whatever the lost announcements would have said.
            if (result == -ENOSPC)
            {
                // Events were lost while the thread was behind: what is there now is the truth.
                apply (inputs.resync (portsPresent()));
                continue;
            }

            // An interrupted read keeps the session. Any other error ends it.
            if (result < 0 || event == nullptr)
                return result == -EINTR;

            handle (*event);
        }
    }

    std::vector<pollfd> pollDescriptors() const
    {
        // A negative count is clamped to zero, so the vector is never sized from an error value.
        std::vector<pollfd> fds ((size_t) juce::jmax (0, snd_seq_poll_descriptors_count (seq, POLLIN)));
        snd_seq_poll_descriptors (seq, fds.data(), (unsigned int) fds.size(), POLLIN);
        return fds;
    }

private:
    void handle (const snd_seq_event_t& event)
    {
        using Kind = SequencerInputs::Event::Kind;
        SequencerInputs::Event plain;
        // For announcements, data.addr holds the port or client that started, changed or exited.
        plain.port.address = { event.data.addr.client, event.data.addr.port };

        switch (event.type)
        {
            case SND_SEQ_EVENT_PORT_START:
            case SND_SEQ_EVENT_PORT_CHANGE:
            {
                // The port is queried again for its names and capabilities, because the
                // announcement carries only its address.
                const auto found = portAt (plain.port.address);

                if (! found.has_value())
                    return; // gone again already: its exit follows

                plain.kind = event.type == SND_SEQ_EVENT_PORT_START ? Kind::portStarted : Kind::portChanged;
                plain.port = *found;
                break;
            }

            case SND_SEQ_EVENT_PORT_EXIT: plain.kind = Kind::portExited; break;
            case SND_SEQ_EVENT_CLIENT_EXIT: plain.kind = Kind::clientExited; break;

            default:
            {
                const auto message = channelMessageOf (event);

                if (! message.has_value())
                    return;

                plain.kind = Kind::message;
                // For a channel message, the address that counts is the sender's. It replaces the
                // data.addr value set above, which for these events shares storage with the note
                // and control data.
                plain.port.address = { event.source.client, event.source.port };
                plain.message = *message;
                break;
            }
        }

        // The judgement is made with a millisecond timestamp, and the outcome's actions are
        // applied before the listener hears of the message.
        const auto outcome = inputs.handle (plain, juce::Time::getMillisecondCounterHiRes());
        apply (outcome);

        if (plain.kind == Kind::message)
            owner.listener.sequencerMessage (plain.message, outcome.verdict);
    }

    // Applies each action in order. A connect that fails is reported back through notOpened, so
    // SequencerInputs can keep its record of open ports accurate. The names are copied and the
    // listener told only when there was at least one action.
    void apply (const SequencerInputs::Outcome& outcome)
    {
        for (const auto& action : outcome.actions)
        {
            const auto [client, sourcePort] = action.address;

            if (action.kind == SequencerPorts::Action::Kind::close)
                snd_seq_disconnect_from (seq, port, client, sourcePort);
            else if (snd_seq_connect_from (seq, port, client, sourcePort) < 0)
                inputs.notOpened (action.address); // gone already, or refused
        }

        if (outcome.actions.empty())
            return;

        {
            // getInputNames() reads these names from other threads, so they are replaced only
            // under the lock.
            const std::lock_guard<std::mutex> guard (owner.namesLock);
            owner.names = inputs.openNames();
        }

        owner.listener.sequencerInputsChanged();
    }

    std::optional<SequencerPorts::Port> portAt (SequencerPorts::Address address)
    {
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_alloca (&portInfo);

        // Both queries must succeed. A port that is gone between its announcement and this query
        // yields none.
        if (snd_seq_get_any_client_info (seq, address.client, clientInfo) < 0
            || snd_seq_get_any_port_info (seq, address.client, address.port, portInfo) < 0)
            return std::nullopt;

        return describe (clientInfo, portInfo);
    }

    static SequencerPorts::Port describe (snd_seq_client_info_t* clientInfo, snd_seq_port_info_t* portInfo)
    {
        const auto caps = snd_seq_port_info_get_capability (portInfo);
        const auto* address = snd_seq_port_info_get_addr (portInfo);

        SequencerPorts::Port port;
        port.address = { address->client, address->port };
        port.clientName = juce::String::fromUTF8 (snd_seq_client_info_get_name (clientInfo));
        port.portName = juce::String::fromUTF8 (snd_seq_port_info_get_name (portInfo));
        // A port counts as readable only when it can be read from and also subscribed to for
        // reading, since the connection is made by subscription.
        port.readable = (caps & SND_SEQ_PORT_CAP_READ) != 0 && (caps & SND_SEQ_PORT_CAP_SUBS_READ) != 0;
        port.noExport = (caps & SND_SEQ_PORT_CAP_NO_EXPORT) != 0;
        // Only user clients report a process id; kernel clients get 0.
        port.clientProcess = snd_seq_client_info_get_type (clientInfo) == SND_SEQ_USER_CLIENT
            ? snd_seq_client_info_get_pid (clientInfo)
            : 0;
        return port;
    }

    std::vector<SequencerPorts::Port> portsPresent()
    {
        std::vector<SequencerPorts::Port> present;
        snd_seq_client_info_t* clientInfo = nullptr;
        snd_seq_port_info_t* portInfo = nullptr;
        snd_seq_client_info_alloca (&clientInfo);
        snd_seq_port_info_alloca (&portInfo);
        // Starting from -1 makes query_next begin at the first client; the port index is reset to
        // -1 the same way for each client.
        snd_seq_client_info_set_client (clientInfo, -1);

        while (snd_seq_query_next_client (seq, clientInfo) >= 0)
        {
            snd_seq_port_info_set_client (portInfo, snd_seq_client_info_get_client (clientInfo));
            snd_seq_port_info_set_port (portInfo, -1);

            while (snd_seq_query_next_port (seq, portInfo) >= 0)
                present.push_back (describe (clientInfo, portInfo));
        }

        return present;
    }

    AlsaSequencer& owner;
    snd_seq_t* seq;
    SequencerInputs inputs;
    int port = -1;
};

//==============================================================================
AlsaSequencer::AlsaSequencer (Listener& listenerToUse, MidiJudge& judgeToUse)
    : listener (listenerToUse), judge (judgeToUse)
{
    // A machine without sound hardware has no sequencer, which is normal: the ALSA library
    // would say so on standard error.
    snd_lib_error_set_handler (&quietAlsa);

    // The thread starts only after the error handler is set, so the sequencer is never opened
    // without it.
    thread.start ([this] { run(); });
}

AlsaSequencer::~AlsaSequencer()
{
    // Joins the thread before any member goes; the Session lives on that thread's stack and is
    // already closed by then.
    thread.stop();
}

juce::StringArray AlsaSequencer::getInputNames() const
{
    const std::lock_guard<std::mutex> guard (namesLock);
    return names;
}

// Watches /dev for /dev/snd appearing and /dev/snd for the node appearing or changing permissions.
// With untilAChange, the first check of the path is skipped, so at least one inotify event is
// awaited even when the node exists. A readable stop descriptor returns false.
bool AlsaSequencer::waitForDevice (bool untilAChange)
{
    // Sleeps until the sequencer's device node may have appeared (a sound module loaded, a
    // USB interface plugged in): udev creates /dev/snd, then the node in it. False: stop.
    const auto watcher = inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);

    if (watcher < 0)
        return false;

    inotify_add_watch (watcher, "/dev", IN_CREATE | IN_MOVED_TO);
    // This watch fails while /dev/snd does not exist; it is added again after every wake.
    inotify_add_watch (watcher, "/dev/snd", IN_CREATE | IN_MOVED_TO | IN_ATTRIB);

    for (auto first = true;; first = false)
    {
        if (! (untilAChange && first) && ::access (devicePath, F_OK) == 0)
            break;

        pollfd fds[] = { { watcher, POLLIN, 0 }, { thread.stopFd(), POLLIN, 0 } };

        if (::poll (fds, 2, -1) < 0 && errno != EINTR)
            break;

        if (fds[1].revents != 0)
        {
            ::close (watcher);
            return false;
        }

        char events[4096];

        // The inotify descriptor is non-blocking. Draining it completely lets the next poll sleep
        // until a new event.
        while (::read (watcher, events, sizeof (events)) > 0)
        {}

        // /dev/snd itself may just have appeared: watch inside it too.
        inotify_add_watch (watcher, "/dev/snd", IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
    }

    ::close (watcher);
    return true;
}

void AlsaSequencer::run()
{
    for (;;)
    {
        // The wait happens only when the node is missing; otherwise the sequencer is opened
        // straight away.
        if (::access (devicePath, F_OK) != 0 && ! waitForDevice (false))
            return;

        snd_seq_t* seq = nullptr;

        // Non-blocking input only, so that readEvents() can drain the queue until -EAGAIN.
        if (snd_seq_open (&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK) < 0)
        {
            // There but not usable (permissions, a module half loaded): no retry loop, only the
            // next change under /dev/snd brings another try.
            if (! waitForDevice (true))
                return;

            // Back to the path check, which now finds the node and tries to open it again.
            continue;
        }

        // The session is declared inside the loop, so each pass and each return closes its
        // sequencer.
        Session session (*this, seq);
        auto working = session.start();

        while (working)
        {
            auto fds = session.pollDescriptors();
            // The stop descriptor goes last, so fds.back() is always it.
            fds.push_back ({ thread.stopFd(), POLLIN, 0 });

            if (::poll (fds.data(), (nfds_t) fds.size(), -1) < 0 && errno != EINTR)
                break;

            // Returning destroys the session, which closes the sequencer before the thread ends.
            if (fds.back().revents != 0)
                return;

            working = session.readEvents();
        }

        // The sequencer failed under the program: start over once it can be opened again.
        {
            const std::lock_guard<std::mutex> guard (namesLock);
            names.clear();
        }

        listener.sequencerInputsChanged();

        // A stop asked for during this second ends the thread; otherwise the loop reopens the
        // sequencer.
        if (thread.waitForStop (1000))
            return;
    }
}
