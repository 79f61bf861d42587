#include "share/StageViewLink.h"

#include "storage/DataFile.h"

#include <sys/random.h>

juce::String StageViewLink::newCode()
{
    // The kernel's random source, not the framework's seeded generator: the code is what keeps
    // a stranger's browser out.
    const juce::String letters (alphabet);
    const auto count = (unsigned) letters.length();
    juce::String code;

    while (code.length() < codeLength)
    {
        unsigned char bytes[32];

        if (getrandom (bytes, sizeof (bytes), 0) != (ssize_t) sizeof (bytes))
            continue;

        // Bytes at or above the largest multiple of the alphabet's size would favour its first
        // letters: they are dropped.
        for (auto byte : bytes)
            if (byte < 256 - 256 % count && code.length() < codeLength)
                code += letters[(int) (byte % count)];
    }

    return code;
}

bool StageViewLink::isCode (const juce::String& text)
{
    return text.length() == codeLength && text.containsOnly (alphabet);
}

bool StageViewLink::matches (const juce::String& code, const juce::String& candidate)
{
    const auto a = code.toStdString(), b = candidate.toStdString();
    auto difference = a.size() ^ b.size();

    for (size_t i = 0; i < a.size(); ++i)
        difference |= (size_t) (a[i] ^ (i < b.size() ? b[i] : 0));

    return difference == 0 && isCode (code);
}

juce::File StageViewLink::getFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("StageViewLink.txt");
}

juce::String StageViewLink::loadOrCreate (const juce::File& dataFolder)
{
    const auto lines = DataFile::readLines (getFile (dataFolder), 256, 64);

    if (lines.size() > 0 && isCode (lines[0].trim()))
        return lines[0].trim();

    return renew (dataFolder);
}

juce::String StageViewLink::renew (const juce::File& dataFolder)
{
    // A code that cannot be kept still works until the program ends; the phones' bookmarks are
    // then lost at the next start, nothing else.
    const auto code = newCode();
    DataFile::replace (getFile (dataFolder), (code + "\n").toStdString(), DataFile::Access::userOnly);
    return code;
}

juce::String StageViewLink::address (const juce::String& hostAddress, int port, const juce::String& code)
{
    return "http://" + hostAddress + ":" + juce::String (port) + "/s/" + code + "/";
}
