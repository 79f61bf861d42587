/*
 * Acts as the host end of the program's loopback UDP link. send wraps a record in a datagram and
 * sends it to the program's port. waitForRecord reads the bound host port and skips anything not
 * of the wanted type. drain and hasDatagram clear or poll the socket. Each datagram is a fixed
 * 16-byte header, a 4-byte big-endian payload size, the record's bytes, and zero padding to a
 * multiple of 4.
 */
#include "bench/BenchHost.h"

#include <chrono>
#include <cstring>

namespace
{
constexpr int hostPort = 9212;
constexpr int programPort = 9211;
constexpr int referencePort = 9300;
constexpr size_t blobOffset = 20; // "/quentaro\0\0\0" ",b\0\0" and the blob's size
} // namespace

BenchHost::BenchHost()
{
    // Binding fails if the port is in use; the result is kept so callers can refuse to go on.
    bound = socket.bindToPort (hostPort);
}

void BenchHost::send (const juce::ValueTree& record)
{
    auto datagram = datagramOf (record);
    socket.write ("127.0.0.1", programPort, datagram.getData(), (int) datagram.getSize());
}

size_t BenchHost::waitForRecord (RCType type, int timeoutMs)
{
    // Each pass waits only for the time still left, so skipped datagrams cannot stretch the wait
    // past timeoutMs.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();

        if (now >= end || socket.waitUntilReady (true, (int) (end - now)) != 1)
            return 0;

        const auto size = socket.read (buffer.data(), (int) buffer.size(), false);

        // Datagrams of another type or with a bad header are dropped and the wait goes on; returns
        // the datagram's size, or 0 on timeout.
        if (size > 0 && MessageRecord::integer (recordOf (buffer.data(), (size_t) size), "RCType") == (int) type)
            return (size_t) size;
    }
}

void BenchHost::drain()
{
    while (socket.waitUntilReady (true, 0) == 1)
        socket.read (buffer.data(), (int) buffer.size(), false);
}

bool BenchHost::hasDatagram()
{
    return socket.waitUntilReady (true, 0) == 1;
}

juce::MemoryBlock BenchHost::datagramOf (const juce::ValueTree& record)
{
    auto bytes = MessageRecord::toBytes (record);
    juce::MemoryBlock datagram;
    datagram.append ("/quentaro\0\0\0,b\0\0", 16);
    auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) bytes.getSize());
    datagram.append (&size, 4);
    datagram.append (bytes.getData(), bytes.getSize());

    // Example: a 37-byte record gives 16 + 4 + 37 = 57 bytes, padded with three zeros to 60.
    while (datagram.getSize() % 4 != 0)
        datagram.append ("\0", 1);

    return datagram;
}

juce::ValueTree BenchHost::recordOf (const char* data, size_t size)
{
    if (size < blobOffset || std::memcmp (data, "/quentaro\0\0\0,b\0\0", 16) != 0)
        return {};

    juce::uint32 blobSize = 0;
    std::memcpy (&blobSize, data + 16, 4);
    blobSize = juce::ByteOrder::swapIfLittleEndian (blobSize);

    // Rejects a size field that claims more bytes than arrived; padding after the blob is ignored.
    if (blobSize > size - blobOffset)
        return {};

    return MessageRecord::fromBytes (data + blobOffset, blobSize);
}

std::vector<double> BenchHost::rawUdpTrips (size_t size, int count)
{
    juce::DatagramSocket receiver (false), sender (false);
    receiver.bindToPort (referencePort);
    std::vector<char> payload (size, 'x'), incoming (65536);
    std::vector<double> samples;

    for (int i = 0; i < count; ++i)
    {
        const auto t0 = std::chrono::steady_clock::now();
        sender.write ("127.0.0.1", referencePort, payload.data(), (int) payload.size());
        // This wait has no timeout, so each sample is one send plus one blocking receive, in
        // microseconds.
        receiver.waitUntilReady (true, -1);
        receiver.read (incoming.data(), (int) incoming.size(), false);
        samples.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - t0).count());
    }

    return samples;
}
