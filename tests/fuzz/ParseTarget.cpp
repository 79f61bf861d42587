#include "FuzzCheck.h"
#include "FuzzTargets.h"

#include "protocol/HostMessages.h"
#include "protocol/MessageRecord.h"
#include "protocol/OscPacket.h"

#include <cstring>

namespace
{
// The client's own limit on the rows a record may claim (the client itself is not linked: this
// harness takes the parsers alone, so that each input is quick).
constexpr int maxRows = HostMessages::maxRows;

/** Byte equality (the framework's own compares empty blocks through memcmp with null pointers,
    which the sanitizer rightly reports). */
bool sameBytes (const juce::MemoryBlock& block, const void* data, size_t size)
{
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return sameBytes (a, b.getData(), b.getSize());
}

/** The record's bytes as the client reads them, and the promises the readers make. */
void readRecord (const void* data, size_t size)
{
    const auto record = MessageRecord::fromBytes (data, size);

    // Only what the walk of the format let through reaches the framework's reader.
    FUZZ_CHECK (! record.isValid() || MessageRecord::isWellFormed (data, size));

    // The address stamp rewrites only a record that reads; anything else goes out as given.
    static const juce::String local { "192.168.1.20" };
    const auto stamped = MessageRecord::stampAddress (data, size, local);

    if (! record.isValid())
    {
        FUZZ_CHECK (sameBytes (stamped, data, size));
        return;
    }

    const auto restamped = MessageRecord::fromBytes (stamped.getData(), stamped.getSize());
    FUZZ_CHECK (restamped.isValid() && MessageRecord::text (restamped, MessageRecord::ip) == local);

    // Every property as the handlers read one: its text, and the leading-decimal parse of it.
    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto name = record.getPropertyName (i);
        const auto asInt = MessageRecord::integer (record, name);
        const auto asInt64 = MessageRecord::integer64 (record, name);
        FUZZ_CHECK (asInt
            == (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
                (juce::int64) std::numeric_limits<int>::max(), asInt64));
        MessageRecord::text (record, name);
    }

    // The numbered rows of every kind, as many as a record claims (no more than the children
    // it has could fill, which keeps each input quick: the claim itself is capped by the
    // handlers and by the receive harness); a slot holds the first child of its canonical name.
    const auto claimed = juce::jlimit (0, juce::jmin (maxRows, 2 * record.getNumChildren() + 8),
        MessageRecord::integer (record, "Size"));

    for (auto* prefix : { "S", "C" })
    {
        const auto rows = MessageRecord::numberedChildren (record, prefix, claimed);
        FUZZ_CHECK ((int) rows.size() == claimed);

        for (size_t index = 0; index < rows.size(); ++index)
            FUZZ_CHECK (! rows[index].isValid() || rows[index].getType().toString() == prefix + juce::String (index));
    }

    // The host's messages as the client reads them, whatever the record's kind (rows only when
    // the claim is small enough to stay quick, as above).
    HostMessages::readShowInfo (record);
    HostMessages::readCueState (record);
    HostMessages::readTransportState (record);
    HostMessages::readCueTable (record);
    HostMessages::readMarkerLoopState (record);
    HostMessages::readPongStamp (record);

    if (HostMessages::rowCount (record) == claimed)
    {
        FUZZ_CHECK ((int) HostMessages::readSongs (record).size() == claimed);
        FUZZ_CHECK ((int) HostMessages::readHotCueList (record).size() == claimed);
    }

    // Written again, the record reads back as what it was: the same bytes once more.
    const auto written = MessageRecord::toBytes (record);
    FUZZ_CHECK (MessageRecord::isWellFormed (written.getData(), written.getSize()));
    const auto reread = MessageRecord::fromBytes (written.getData(), written.getSize());
    FUZZ_CHECK (reread.isValid() && sameBytes (MessageRecord::toBytes (reread), written));
}
} // namespace

void quentaroFuzzParse (const uint8_t* data, size_t size)
{
    // The datagram as the receiver thread sees it: its check and the framework's decoder agree,
    // and a message the client takes hands its blob on as a record.
    const auto datagramSize = juce::jmin (size, OscPacket::receiveBufferSize);
    const auto received = OscPacket::readMessage (data, datagramSize);
    FUZZ_CHECK (received.has_value() == OscPacket::isWellFormedMessage (data, datagramSize));

    static const juce::OSCAddress quentaro { "/quentaro" };

    if (received.has_value() && OscPacket::carriesRecordFor (*received, quentaro))
    {
        const auto& blob = (*received)[0].getBlob();
        readRecord (blob.getData(), blob.getSize());
    }

    // The same bytes as a record straight away: most inputs are no OSC message, and the
    // record's format deserves the fuzzer's whole attention too.
    readRecord (data, size);
}
