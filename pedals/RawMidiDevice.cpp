/*
 * Reads a MIDI byte stream from a path on the InputThread, which the constructor starts and the
 * destructor stops. Each complete message MidiStream parses goes to the listener. Each pass checks
 * the path, opens it non-blocking and polls it together with the thread's stop descriptor. An end
 * or a failure closes it and reports rawClosed, and after reopenAfterMs the pass starts again
 * until a stop is asked.
 */
#include "pedals/RawMidiDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

RawMidiDevice::RawMidiDevice (const juce::String& pathToUse, Listener& listenerToUse)
    : path (pathToUse), listener (listenerToUse)
{
    reader.start ([this] { run(); });
}

RawMidiDevice::~RawMidiDevice()
{
    reader.stop();
}

juce::String RawMidiDevice::refusalOf (const juce::String& path)
{
    struct stat info
    {};

    // A path that does not exist yet is no refusal: run tries it again every reopenAfterMs.
    if (::stat (path.toRawUTF8(), &info) != 0)
        return {};

    if (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode))
        return {};

    const auto what = S_ISREG (info.st_mode) ? "a regular file" : S_ISDIR (info.st_mode) ? "a folder" : "not a device";
    return path + " is " + what + ": only a MIDI device or a FIFO is read";
}

void RawMidiDevice::run()
{
    MidiStream stream;
    juce::uint8 buffer[512];
    const auto onMessage = [this] (const MidiStream::Message& message) { listener.rawMessage (message); };

    for (;;)
    {
        // Checked on every pass, so a path replaced by a regular file or a folder ends the thread
        // with its reason.
        if (const auto refusal = refusalOf (path); refusal.isNotEmpty())
        {
            listener.rawRefused (refusal);
            return;
        }

        struct stat info
        {};
        const auto isFifo = ::stat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
        // O_RDWR on a FIFO gives it a writer of its own, so read does not return 0 when the other
        // writers leave. O_NONBLOCK keeps open from waiting on a FIFO and lets read report EAGAIN
        // instead of blocking.
        const auto fd = ::open (path.toRawUTF8(), (isFifo ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);

        if (fd >= 0)
        {
            // A message cut off by the last close must not join the first bytes of this opening.
            stream.reset();

            for (;;)
            {
                pollfd fds[] = { { fd, POLLIN, 0 }, { reader.stopFd(), POLLIN, 0 } };

                if (::poll (fds, 2, -1) < 0 && errno != EINTR)
                    break;

                // A stop was asked: the descriptor is closed without rawClosed, since the device
                // did not end.
                if (fds[1].revents != 0)
                {
                    ::close (fd);
                    return;
                }

                const auto n = ::read (fd, buffer, sizeof (buffer));

                if (n < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;

                if (n <= 0)
                    break; // ended or failed

                stream.push (buffer, (size_t) n, onMessage);
            }

            ::close (fd);
            listener.rawClosed();
        }

        // Also reached when open failed, and then without rawClosed: a missing path is only waited
        // on.
        if (reader.waitForStop (reopenAfterMs))
            return;
    }
}
