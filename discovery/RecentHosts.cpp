/*
 * Keeps the recently used IPv4 addresses as a text file in the data folder. load reads the current
 * file, keeping the order and dropping duplicates, and falls back to the older single-address
 * file. After a connection, withAddressFirst and save put that address first and write the list
 * back.
 */
#include "discovery/RecentHosts.h"

#include "storage/DataFile.h"

bool RecentHosts::isLikelyIPv4 (const juce::String& text)
{
    if (text.isEmpty() || text.length() > 15)
        return false;

    int stops = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        auto c = *p;

        if (c == '.')
            ++stops;
        else if (c < '0' || c > '9')
            return false;
    }

    return stops == 3;
}

juce::File RecentHosts::getRecentIpsFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("RecentIPs.txt");
}

juce::File RecentHosts::getOlderAddressFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("QUENTARO Remote.ip");
}

juce::StringArray RecentHosts::load (const juce::File& dataFolder)
{
    juce::StringArray list;

    for (auto& line : DataFile::readLines (getRecentIpsFile (dataFolder), maxBytesRead, maxLineBytes))
    {
        auto address = line.trim();

        // Lines that are not plausible addresses and repeats are skipped; first appearances keep
        // their order.
        if (isLikelyIPv4 (address) && ! list.contains (address))
            list.add (address);

        if (list.size() >= maxEntries)
            break;
    }

    if (list.isEmpty())
    {
        // The lines are joined and trimmed, so a lone address with a trailing line ending passes.
        // Two addresses leave a newline inside the text, which isLikelyIPv4 rejects.
        auto older = DataFile::readLines (getOlderAddressFile (dataFolder), maxBytesRead, maxLineBytes)
                         .joinIntoString ("\n")
                         .trim();

        if (isLikelyIPv4 (older))
            list.add (older);
    }

    return list;
}

juce::StringArray RecentHosts::withAddressFirst (juce::StringArray list, const juce::String& ipAddress)
{
    // Every equal entry is removed before the insert. For example, an eight-entry list without the
    // address grows to nine and then loses its last, oldest entry.
    list.removeString (ipAddress);
    list.insert (0, ipAddress);

    while (list.size() > maxEntries)
        list.remove (list.size() - 1);

    return list;
}

juce::String RecentHosts::fileText (const juce::StringArray& list)
{
    return list.joinIntoString ("\r\n");
}

bool RecentHosts::save (const juce::File& dataFolder, const juce::StringArray& list)
{
    return DataFile::replace (getRecentIpsFile (dataFolder), fileText (list).toStdString()).wasOk();
}
