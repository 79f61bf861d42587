#include "FuzzCheck.h"
#include "FuzzTargets.h"

#include "protocol/MessageRecord.h"
#include "protocol/OscPacket.h"
#include "protocol/RCClient.h"

namespace
{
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
        FUZZ_CHECK (stamped == juce::MemoryBlock (data, size));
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

    // The numbered rows of every kind, as many as a record may claim; a slot holds the first
    // child of its canonical name.
    const auto claimed = juce::jlimit (0, RCClient::maxRows, MessageRecord::integer (record, "Size"));

    for (auto* prefix : { "S", "C" })
    {
        const auto rows = MessageRecord::numberedChildren (record, prefix, claimed);
        FUZZ_CHECK ((int) rows.size() == claimed);

        for (size_t index = 0; index < rows.size(); ++index)
            FUZZ_CHECK (! rows[index].isValid() || rows[index].getType().toString() == prefix + juce::String (index));
    }

    // Written again, the record reads back as what it was: the same bytes once more.
    const auto written = MessageRecord::toBytes (record);
    FUZZ_CHECK (MessageRecord::isWellFormed (written.getData(), written.getSize()));
    const auto reread = MessageRecord::fromBytes (written.getData(), written.getSize());
    FUZZ_CHECK (reread.isValid() && MessageRecord::toBytes (reread) == written);
}
} // namespace

void quentaroFuzzParse (const uint8_t* data, size_t size)
{
    // The datagram as the receiver thread sees it: its check and the framework's decoder agree,
    // and a message the client takes hands its blob on as a record.
    const auto datagramSize = juce::jmin (size, OscPacket::receiveBufferSize);
    const auto received = OscPacket::readMessage (data, datagramSize);
    FUZZ_CHECK (received.has_value() == OscPacket::isWellFormedMessage (data, datagramSize));

    if (received.has_value() && RCClient::accepts (*received))
    {
        const auto& blob = (*received)[0].getBlob();
        readRecord (blob.getData(), blob.getSize());
    }

    // The same bytes as a record straight away: most inputs are no OSC message, and the
    // record's format deserves the fuzzer's whole attention too.
    readRecord (data, size);
}
