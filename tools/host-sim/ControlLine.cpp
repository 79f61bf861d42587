/*
 * Parses one line of standard input into a ControlLine. parse trims the line, treats a blank one
 * as nothing, and requires a JSON object. A "cmd" property goes to command, a "rawHex" property
 * becomes bytes to send, and anything else must read as a record through RecordJson. command
 * checks each command's arguments and returns an invalid line with a reason rather than guessing
 * at a default.
 */
#include "tools/host-sim/ControlLine.h"

#include "tools/host-sim/RecordJson.h"

#include <cmath>

namespace
{
// Every rejection goes through here, so the kind and the reason are always set together.
ControlLine invalid (const juce::String& reason)
{
    ControlLine line;
    line.kind = ControlLine::Kind::invalid;
    line.error = reason;
    return line;
}

ControlLine command (const juce::var& object)
{
    ControlLine line;
    auto name = object["cmd"].toString();

    if (name == "silence")
    {
        auto seconds = object["seconds"];

        // A JSON number may arrive as int, int64 or double; strings, booleans and null are
        // refused, and so are NaN and negatives. {"seconds": 0} is accepted.
        if (! (seconds.isInt() || seconds.isInt64() || seconds.isDouble()) || ! std::isfinite ((double) seconds)
            || (double) seconds < 0.0)
            return invalid ("silence needs \"seconds\": a number of at least 0");

        line.kind = ControlLine::Kind::silence;
        line.seconds = (double) seconds;
        return line;
    }

    // Faults switched on (or off with "on": false).
    static const std::pair<const char*, ControlLine::Kind> switches[] = {
        { "pongs-only", ControlLine::Kind::pongsOnly },
        { "ignore-next-cue", ControlLine::Kind::ignoreNextCue },
    };

    // An "on" of any type but bool is refused. A missing "on" means true, so {"cmd": "pongs-only"}
    // switches the fault on.
    for (auto& [switchName, kind] : switches)
    {
        if (name == switchName)
        {
            if (object.hasProperty ("on") && ! object["on"].isBool())
                return invalid (juce::String (switchName) + " takes \"on\": true or false");

            line.kind = kind;
            line.on = object.hasProperty ("on") ? (bool) object["on"] : true;
            return line;
        }
    }

    if (name == "load-show")
    {
        // "file" is optional, but when present it must be a non-empty string. Without it, toString
        // of the missing property leaves file empty.
        if (object.hasProperty ("file") && (! object["file"].isString() || object["file"].toString().isEmpty()))
            return invalid ("load-show takes \"file\": a path");

        line.kind = ControlLine::Kind::loadShow;
        line.file = object["file"].toString();
        return line;
    }

    static const std::pair<const char*, ControlLine::Kind> simple[] = {
        { "unload-show", ControlLine::Kind::unloadShow },
        { "reload-show", ControlLine::Kind::reloadShow },
        { "switch-show", ControlLine::Kind::switchShow },
        { "disconnect", ControlLine::Kind::disconnect },
        { "lose-next-pin", ControlLine::Kind::loseNextPin },
        { "state", ControlLine::Kind::state },
    };

    for (auto& [simpleName, kind] : simple)
    {
        if (name == simpleName)
        {
            line.kind = kind;
            return line;
        }
    }

    // Any other name ends here, including a "cmd" whose value is not a string but converts to
    // text.
    return invalid ("unknown cmd \"" + name + "\"");
}
} // namespace

ControlLine ControlLine::parse (const juce::String& text)
{
    auto trimmed = text.trim();

    if (trimmed.isEmpty())
        return {};

    juce::var parsed;

    // Arrays and scalars are refused here, so the property lookups below only ever see objects.
    if (juce::JSON::parse (trimmed, parsed).failed() || ! parsed.isObject())
        return invalid ("not a JSON object");

    // "cmd" is checked first, so it wins when a line also has "rawHex" or record fields.
    if (parsed.hasProperty ("cmd"))
        return command (parsed);

    if (parsed.hasProperty ("rawHex"))
    {
        ControlLine line;
        line.kind = Kind::sendRaw;
        line.raw.loadFromHexString (parsed["rawHex"].toString());
        return line;
    }

    ControlLine line;
    // RecordJson is given the trimmed text, not the parsed var, and does its own parsing.
    line.record = RecordJson::fromJson (trimmed);

    if (! line.record.isValid())
        return invalid ("neither a record nor a command");

    line.kind = Kind::sendRecord;
    return line;
}
