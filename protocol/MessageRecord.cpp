/*
 * Builds, serialises and reads the protocol's records, which are value trees carrying an RCType
 * property. Incoming bytes are first walked by StreamCheck, which follows the framework's binary
 * tree format without building anything and refuses what its reader would mishandle; only then
 * does readFromData run. fromBytes returns an invalid tree for refused input, and stampAddress
 * relies on that to pass such bytes through untouched while setting "IP" on records it can read.
 */
#include "protocol/MessageRecord.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

const juce::Identifier MessageRecord::recordType { "QUENTARO" };
const juce::Identifier MessageRecord::rcType { "RCType" };
const juce::Identifier MessageRecord::ip { "IP" };

//==============================================================================
/** Walks a serialised value tree exactly as the framework's reader consumes it, without
    building anything, and fails on anything that reader would mishandle. */
class MessageRecord::StreamCheck
{
public:
    StreamCheck (const void* data, size_t size) : next (static_cast<const juce::uint8*> (data)), remaining (size) {}

    // A tree is a NUL-terminated type name, a compressed property count, that many name and value
    // pairs, a compressed child count, then that many child trees, each checked recursively up to
    // maxDepth.
    bool tree (int depth)
    {
        size_t typeLength = 0;

        if (depth > maxDepth || ! string (typeLength) || typeLength == 0)
            return false;

        int numProperties = 0;

        if (! compressedInt (numProperties) || numProperties < 0)
            return false;

        // Each property needs at least a one-letter name, its terminator and a size byte.
        if ((size_t) numProperties > remaining / 3)
            return false;

        // A name given twice is refused: the framework's writer never repeats one, and its reader
        // then compares the two values, which for empty binary values is undefined behaviour.
        std::vector<std::string_view> names;
        names.reserve ((size_t) numProperties);

        for (int i = 0; i < numProperties; ++i)
        {
            size_t nameLength = 0;
            const auto* name = next;

            if (! string (nameLength) || nameLength == 0 || ! value (depth))
                return false;

            names.emplace_back (reinterpret_cast<const char*> (name), nameLength);
        }

        // The views point into the input, so nothing is copied; sorting them lets adjacent_find
        // spot a repeated name.
        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;

        int numChildren = 0;

        if (! compressedInt (numChildren) || numChildren < 0)
            return false;

        // The smallest child is a one-letter type, its terminator and two zero counts.
        if ((size_t) numChildren > remaining / 4)
            return false;

        for (int i = 0; i < numChildren; ++i)
            if (! tree (depth + 1))
                return false;

        return true;
    }

private:
    // The byte that opens each non-empty value's payload and names its kind; any other byte is
    // skipped as opaque payload.
    enum Marker
    {
        intMarker = 1,
        boolTrueMarker = 2,
        boolFalseMarker = 3,
        doubleMarker = 4,
        stringMarker = 5,
        int64Marker = 6,
        arrayMarker = 7,
        binaryMarker = 8
    };

    /** Strict UTF-8 (no overlong forms, surrogates or values past U+10FFFF); the framework's
        own check lets malformed continuation bytes through. */
    static bool isValidUtf8 (const juce::uint8* text, size_t length)
    {
        for (size_t i = 0; i < length;)
        {
            auto lead = text[i];

            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            juce::uint32 codePoint = 0, lowest = 0;

            // The lead byte gives the sequence length and its payload bits. lowest is the smallest
            // code point that length may carry, so C0 80 (0 written in two bytes) is refused as
            // overlong.
            if ((lead & 0xe0) == 0xc0)
            {
                extra = 1;
                codePoint = lead & 0x1fu;
                lowest = 0x80;
            }
            else if ((lead & 0xf0) == 0xe0)
            {
                extra = 2;
                codePoint = lead & 0x0fu;
                lowest = 0x800;
            }
            else if ((lead & 0xf8) == 0xf0)
            {
                extra = 3;
                codePoint = lead & 0x07u;
                lowest = 0x10000;
            }
            else
                return false;

            // Every continuation byte must lie inside the text: a three-byte lead at length minus
            // 2 fails here.
            if (i + extra >= length)
                return false;

            for (size_t k = 1; k <= extra; ++k)
            {
                auto continuation = text[i + k];

                if ((continuation & 0xc0) != 0x80)
                    return false;

                codePoint = (codePoint << 6) | (continuation & 0x3fu);
            }

            // ED A0 80 decodes to 0xD800, a surrogate, and is refused here.
            if (codePoint < lowest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;

            i += extra + 1;
        }

        return true;
    }

    bool skip (size_t count)
    {
        if (count > remaining)
            return false;

        next += count;
        remaining -= count;
        return true;
    }

    bool byte (juce::uint8& result)
    {
        if (remaining == 0)
            return false;

        result = *next;
        return skip (1);
    }

    bool string (size_t& length)
    {
        // With no terminator before the end, the input is truncated. length excludes the
        // terminator, which skip then passes over.
        auto* end = static_cast<const juce::uint8*> (std::memchr (next, 0, remaining));

        if (end == nullptr)
            return false;

        length = (size_t) (end - next);

        if (! isValidUtf8 (next, length))
            return false;

        return skip (length + 1);
    }

    // A size byte whose low seven bits count little-endian magnitude bytes (at most four) and
    // whose top bit marks a negative: 0x82 0x2C 0x01 reads -300.
    bool compressedInt (int& result)
    {
        juce::uint8 sizeByte = 0;

        if (! byte (sizeByte))
            return false;

        result = 0;
        auto numBytes = (size_t) (sizeByte & 0x7f);

        // A zero size byte is the value 0, with no bytes after it.
        if (sizeByte == 0)
            return true;

        if (numBytes > 4 || numBytes > remaining)
            return false;

        juce::uint32 magnitude = 0;

        for (size_t i = 0; i < numBytes; ++i)
            magnitude |= (juce::uint32) next[i] << (8 * i);

        skip (numBytes);

        // Magnitudes above INT_MAX are refused rather than wrapped, so -2147483648 cannot be
        // written either.
        if (magnitude > (juce::uint32) std::numeric_limits<int>::max())
            return false;

        result = (sizeByte & 0x80) != 0 ? -(int) magnitude : (int) magnitude;
        return true;
    }

    // A value is a compressed byte count, then that many bytes starting with a marker; a count of
    // zero or less means nothing follows.
    bool value (int depth)
    {
        int numBytes = 0;

        if (! compressedInt (numBytes))
            return false;

        if (numBytes <= 0)
            return true;

        juce::uint8 marker = 0;

        if (! byte (marker))
            return false;

        // The payload excludes the marker byte: a string with a count of 5 has 4 text bytes.
        auto payload = (size_t) numBytes - 1;

        switch (marker)
        {
            // Fixed-width kinds advance by their own width, whatever count was given.
            case intMarker: return skip (4);
            case int64Marker: return skip (8);
            case doubleMarker: return skip (8);
            case boolTrueMarker:
            case boolFalseMarker: return true;

            case stringMarker:
            {
                if (payload > remaining)
                    return false;

                // The framework reads exactly the counted bytes and stops at an embedded terminator.
                auto* end = static_cast<const juce::uint8*> (std::memchr (next, 0, payload));
                // Only the text before an embedded NUL must be UTF-8; the bytes after it are
                // skipped unchecked.
                auto textLength = end != nullptr ? (size_t) (end - next) : payload;

                if (! isValidUtf8 (next, textLength))
                    return false;

                return skip (payload);
            }

            case arrayMarker:
            {
                int numElements = 0;

                // Arrays count toward the same depth limit as child trees. Each element needs at
                // least one byte, so a count above what remains fails early.
                if (depth >= maxDepth || ! compressedInt (numElements) || numElements < 0
                    || (size_t) numElements > remaining)
                    return false;

                for (int i = 0; i < numElements; ++i)
                    if (! value (depth + 1))
                        return false;

                return true;
            }

            case binaryMarker:
            // Binary data and unknown markers are skipped as opaque bytes, failing only when fewer
            // than the payload remain.
            default: return skip (payload);
        }
    }

    // The read position and the bytes left after it are advanced together by skip.
    const juce::uint8* next;
    size_t remaining;
};

//==============================================================================
juce::ValueTree MessageRecord::build (RCType type, std::initializer_list<Property> properties)
{
    juce::ValueTree tree (recordType);
    // RCType is set before the listed properties, so a Property named RCType would replace it.
    tree.setProperty (rcType, static_cast<int> (type), nullptr);

    for (auto& [name, value] : properties)
        tree.setProperty (name, value, nullptr);

    return tree;
}

juce::MemoryBlock MessageRecord::toBytes (const juce::ValueTree& tree)
{
    // 256 is only the initial capacity; the stream grows as the tree needs.
    juce::MemoryOutputStream stream (256);
    tree.writeToStream (stream);
    return stream.getMemoryBlock();
}

bool MessageRecord::isWellFormed (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return false;

    StreamCheck check (data, size);
    // Depth starts at 0 for the top tree. Bytes left after that tree are not inspected.
    return check.tree (0);
}

juce::ValueTree MessageRecord::fromBytes (const void* data, size_t size)
{
    if (! isWellFormed (data, size))
        return {};

    // Only bytes that passed the walk reach the framework's reader.
    return juce::ValueTree::readFromData (data, size);
}

juce::MemoryBlock MessageRecord::stampAddress (const void* data, size_t size, const juce::String& localAddress)
{
    auto tree = fromBytes (data, size);

    // Bytes that are not a readable record are returned unchanged, not dropped.
    if (! tree.isValid())
        return { data, size };

    // An empty address keeps whatever IP the sender set. The tree is written out again either way,
    // so the result uses writeToStream's encoding.
    if (localAddress.isNotEmpty())
        tree.setProperty (ip, localAddress, nullptr);

    return toBytes (tree);
}
