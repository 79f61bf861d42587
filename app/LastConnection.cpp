#include "app/LastConnection.h"

#include "protocol/HostLookup.h"
#include "storage/DataFile.h"

juce::File LastConnection::getFile (const juce::File& dataFolder)
{
    return dataFolder.getChildFile ("LastConnection.json");
}

juce::String LastConnection::toText() const
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("address", address);
    object->setProperty ("service", serviceName);

    if (pin.isNotEmpty())
        object->setProperty ("pin", pin);

    return juce::JSON::toString (juce::var (object), true);
}

std::optional<LastConnection> LastConnection::fromText (const juce::String& text)
{
    const auto parsed = juce::JSON::parse (text);

    if (! parsed.isObject())
        return {};

    const auto& address = parsed["address"];
    const auto& service = parsed["service"];

    if (! address.isString() || ! HostLookup::isHostText (address.toString()))
        return {};

    const auto& pin = parsed["pin"];
    LastConnection connection { address.toString(), service.isString() ? service.toString() : juce::String(),
        pin.isString() ? pin.toString() : juce::String() };

    // Only what the PIN card would send: four digits.
    if (connection.pin.length() != 4 || ! connection.pin.containsOnly ("0123456789"))
        connection.pin.clear();

    // DNS-SD names are at most 63 bytes; a longer one is not a name discovery gave.
    if (connection.serviceName.getNumBytesAsUTF8() > (size_t) maxServiceNameBytes)
        connection.serviceName.clear();

    return connection;
}

std::optional<LastConnection> LastConnection::load (const juce::File& dataFolder)
{
    const auto file = getFile (dataFolder);

    // A real file is some sixty bytes: a large one is not ours to read whole.
    if (! file.existsAsFile() || file.getSize() > 4096)
        return {};

    return fromText (file.loadFileAsString());
}

juce::Result LastConnection::save (const juce::File& dataFolder) const
{
    return DataFile::replace (getFile (dataFolder), toText().toStdString(), DataFile::Access::userOnly);
}

void LastConnection::forget (const juce::File& dataFolder)
{
    getFile (dataFolder).deleteFile();
}
