#include "pedals/RawMidiDevice.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

RawMidiDevice::RawMidiDevice (const juce::String& pathToUse, Listener& listenerToUse)
    : path (pathToUse), listener (listenerToUse)
{
    if (pipe2 (wake, O_CLOEXEC | O_NONBLOCK) == 0)
        reader = std::thread ([this] { run(); });
}

RawMidiDevice::~RawMidiDevice()
{
    if (! reader.joinable())
        return;

    const char byte = 0;
    [[maybe_unused]] const auto written = ::write (wake[1], &byte, 1);
    reader.join();
    ::close (wake[0]);
    ::close (wake[1]);
}

juce::String RawMidiDevice::refusalOf (const juce::String& path)
{
    struct stat info
    {};

    if (::stat (path.toRawUTF8(), &info) != 0)
        return {};

    if (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode))
        return {};

    const auto what = S_ISREG (info.st_mode) ? "a regular file" : S_ISDIR (info.st_mode) ? "a folder" : "not a device";
    return path + " is " + what + ": only a MIDI device or a FIFO is read";
}

bool RawMidiDevice::waitForStop (int timeoutMs)
{
    pollfd fd { wake[0], POLLIN, 0 };
    return ::poll (&fd, 1, timeoutMs) > 0;
}

void RawMidiDevice::run()
{
    pthread_setname_np (pthread_self(), "MIDI input");

    MidiStream stream;
    juce::uint8 buffer[512];
    const auto onMessage = [this] (const MidiStream::Message& message) { listener.rawMessage (message); };

    for (;;)
    {
        if (const auto refusal = refusalOf (path); refusal.isNotEmpty())
        {
            listener.rawRefused (refusal);
            return;
        }

        struct stat info
        {};
        const auto isFifo = ::stat (path.toRawUTF8(), &info) == 0 && S_ISFIFO (info.st_mode);
        const auto fd = ::open (path.toRawUTF8(), (isFifo ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK);

        if (fd >= 0)
        {
            stream.reset();

            for (;;)
            {
                pollfd fds[] = { { fd, POLLIN, 0 }, { wake[0], POLLIN, 0 } };

                if (::poll (fds, 2, -1) < 0 && errno != EINTR)
                    break;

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

        if (waitForStop (reopenAfterMs))
            return;
    }
}
