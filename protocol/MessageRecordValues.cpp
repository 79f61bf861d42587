// Reading a record's values: the numbered children and the properties as text and as numbers,
// whatever form a peer gave them in.

#include "protocol/MessageRecord.h"

#include <cmath>
#include <limits>
#include <vector>

std::vector<juce::ValueTree> MessageRecord::numberedChildren (const juce::ValueTree& tree, const juce::String& prefix,
    int count)
{
    std::vector<juce::ValueTree> result ((size_t) juce::jmax (0, count));

    for (const auto& child : tree)
    {
        auto name = child.getType().toString();

        if (! name.startsWith (prefix))
            continue;

        auto number = name.substring (prefix.length());

        // Only the canonical decimal form names a slot: "S7", not "S07" or "S+7".
        if (number.isEmpty() || ! number.containsOnly ("0123456789") || (number.length() > 1 && number[0] == '0')
            || number.length() > 9)
            continue;

        auto index = number.getIntValue();

        if (index < count && ! result[(size_t) index].isValid())
            result[(size_t) index] = child;
    }

    return result;
}

juce::String MessageRecord::text (const juce::ValueTree& tree, const juce::Identifier& name)
{
    const auto& value = tree.getProperty (name);

    // The framework turns a double into text through a cast to int, undefined for a NaN or an
    // infinity; a host never sends either, but a crafted record can.
    if (value.isDouble() && ! std::isfinite ((double) value))
        return std::isnan ((double) value) ? "nan" : ((double) value > 0.0 ? "inf" : "-inf");

    return value.toString();
}

int MessageRecord::integer (const juce::ValueTree& tree, const juce::Identifier& name)
{
    return parseLeadingInt (text (tree, name));
}

juce::int64 MessageRecord::integer64 (const juce::ValueTree& tree, const juce::Identifier& name)
{
    return parseLeadingInt64 (text (tree, name));
}

juce::int64 MessageRecord::parseLeadingInt64 (const juce::String& text)
{
    auto p = text.getCharPointer();

    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    bool negative = false;

    if (*p == '-' || *p == '+')
    {
        negative = *p == '-';
        ++p;
    }

    // Accumulate as a negative number so that the most negative value is reachable.
    constexpr auto lowest = std::numeric_limits<juce::int64>::min();
    juce::int64 value = 0;
    bool saturated = false;

    for (; *p >= '0' && *p <= '9'; ++p)
    {
        auto digit = (juce::int64) (*p - '0');

        if (value < (lowest + digit) / 10)
            saturated = true;
        else if (! saturated)
            value = value * 10 - digit;
    }

    if (saturated)
        return negative ? lowest : std::numeric_limits<juce::int64>::max();

    if (negative)
        return value;

    return value == lowest ? std::numeric_limits<juce::int64>::max() : -value;
}

int MessageRecord::parseLeadingInt (const juce::String& text)
{
    auto value = parseLeadingInt64 (text);
    return (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(),
        (juce::int64) std::numeric_limits<int>::max(), value);
}
