/*
 * Serves the stage page and a JSON state of the show's stage facts to browsers on the network,
 * through a StageShareServer that runs on its own thread. The page's files are copied once out of
 * the embedded site into a function-local static, and the server's lookups read only that copy.
 * update() runs on the message thread. It builds the state from Show and the thresholds callback,
 * tells the server when the facts next go stale, and publishes only when the text changed. The
 * server's stale callback posts update() back to the message thread through a weak reference.
 * setSharing starts the server with a code loaded or created in the data folder, and newLink
 * replaces that code.
 */
#include "app/StageShare.h"

#include "share/StageViewLink.h"
#include "show/SiteArchive.h"
#include "storage/AppData.h"

#include <map>

namespace
{
/** The stage page's own files, read from the program's site once: the server's thread serves
    them from this copy, never from the archive (which is the message thread's). */
struct StagePageFiles
{
    // The kept entry names, in the archive's order; they are exactly the keys of files.
    juce::StringArray names;
    std::map<juce::String, StageShareServer::File> files;

    StagePageFiles()
    {
        auto& site = SiteArchive::embedded();

        for (const auto& name : site.entryNames())
        {
            // Only the stage page, its bridge script, its font and entries under assets/stage- are
            // kept; every other entry of the site is skipped.
            if (name != "stage.html" && name != "quentaro-bridge-init.js" && name != "SFThonburi-Regular.ttf"
                && ! name.startsWith ("assets/stage-"))
                continue;

            // An entry the archive cannot serve is left out of both names and files, so the two
            // always hold the same set.
            if (auto resource = site.serve ("/" + name))
            {
                names.add (name);
                // The MemoryBlock holds its own copy of the bytes, independent of the served
                // resource.
                files[name] = { juce::MemoryBlock (resource->data.data(), resource->data.size()), resource->mimeType };
            }
        }
    }
};

const StagePageFiles& stagePageFiles()
{
    // Built on the first call, which C++ makes thread-safe. That first call comes from the
    // server's initialiser during StageShare's construction.
    static const StagePageFiles files;
    return files;
}
} // namespace

// The port is read once from QUENTARO_STAGE_PORT at construction and stays fixed for this object's
// life.
StageShare::StageShare (Show& showToFollow, std::function<StageFacts::Thresholds()> thresholdsNow)
    : show (showToFollow), thresholds (std::move (thresholdsNow)),
      port (portFrom (juce::SystemStats::getEnvironmentVariable ("QUENTARO_STAGE_PORT", {}))),
      server (stagePageFiles().names,
          [] (const juce::String& name) -> std::optional<StageShareServer::File>
          {
              const auto& files = stagePageFiles().files;
              const auto found = files.find (name);
              // A name outside the kept set gives nullopt; a found file is returned as a copy of
              // the stored File.
              return found != files.end() ? std::optional (found->second) : std::nullopt;
          })
{
    // Called on the server's thread: the facts are worked out here, on the message thread.
    server.setOnStale (
        [weak = juce::WeakReference<StageShare> (this)]
        {
            // The weak reference turns a post that lands after this StageShare was destroyed into
            // nothing.
            juce::MessageManager::callAsync (
                [weak]
                {
                    if (auto* self = weak.get())
                        self->update();
                });
        });
}

StageShare::~StageShare()
{
    server.stop();
}

juce::Result StageShare::setSharing (bool on)
{
    if (! on)
    {
        server.stop();
        return juce::Result::ok();
    }

    // Already on: nothing restarts, and the code in use stays as it is.
    if (server.isListening())
        return juce::Result::ok();

    // The code is read from, or first written to, the data folder only on the first start; later
    // starts reuse the one in memory, which newLink also replaces.
    if (code.isEmpty())
        code = StageViewLink::loadOrCreate (AppData::dataFolder());

    const auto started = server.start (port, code, [] { return ownHostNames(); });

    if (started.wasOk())
    {
        // Clearing lastState makes the update that follows publish, even when the facts equal
        // those of the previous session.
        lastState = {};
        update();
    }

    return started;
}

void StageShare::newLink()
{
    // Renews the stored code and hands it to the server; while not sharing, the next start uses
    // the new code as it is already in memory.
    code = StageViewLink::renew (AppData::dataFolder());
    server.setCode (code);
}

juce::StringArray StageShare::links() const
{
    juce::StringArray result;
    // Before the first start the code is not in memory, so it is loaded or created from the data
    // folder here without being kept.
    const auto linkCode = code.isNotEmpty() ? code : StageViewLink::loadOrCreate (AppData::dataFolder());

    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        if (address != juce::IPAddress::local (false) && ! address.isNull())
            result.addIfNotAlreadyThere (StageViewLink::address (address.toString(), port, linkCode));

    // No other address, so the loopback link is the only one offered.
    if (result.isEmpty())
        result.add (StageViewLink::address ("127.0.0.1", port, linkCode));

    return result;
}

void StageShare::update()
{
    // While not sharing nothing is computed, and lastState stays as it was until the next start
    // clears it.
    if (! server.isListening())
        return;

    // The thresholds are asked for anew on each update, so a changed threshold shows from the next
    // update on.
    const auto state = stateJson (show.stageFacts (thresholds()));

    // A playing transport stands still when its records stop: the one change no record brings,
    // watched by the server's thread, which the states wake anyway.
    server.setStaleIn (show.stageChangesInMs());

    // One publication per change: the server's thread wakes once for it, for every browser.
    if (state != lastState)
    {
        // Texts are compared, not facts, so only a change that alters the JSON is published.
        lastState = state;
        server.publish (state);
    }
}

int StageShare::portFrom (const juce::String& environmentValue)
{
    const auto text = environmentValue.trim();

    // Digits only and at most five of them, so getIntValue cannot overflow. " 8080 " gives 8080;
    // "-1", "80a" and "123456" give defaultPort, and "70000" and "0" pass this test but fail the
    // range below.
    if (text.isEmpty() || ! text.containsOnly ("0123456789") || text.length() > 5)
        return defaultPort;

    const auto value = text.getIntValue();
    return value >= 1 && value <= 65535 ? value : defaultPort;
}

juce::String StageShare::stateJson (const StageFacts& facts)
{
    // Indexed by the urgency's integer value: 0, 1 and 2 map to these three texts in this order.
    static const char* urgencies[] = { "normal", "warning", "danger" };
    // The var takes reference-counted ownership of the object, so no delete is needed.
    auto* object = new juce::DynamicObject();
    object->setProperty ("song", facts.song);
    object->setProperty ("timeLeft", facts.timeLeft);
    object->setProperty ("next", facts.next);
    object->setProperty ("place", facts.place);
    object->setProperty ("motion", facts.motion);
    object->setProperty ("urgency", urgencies[(int) facts.urgency]);
    object->setProperty ("dimmed", facts.dimmed);
    object->setProperty ("banner", facts.banner);
    // One line with no spaces; update compares these texts with lastState to decide whether to
    // publish.
    return juce::JSON::toString (juce::var (object),
        juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::none));
}

juce::StringArray StageShare::ownHostNames()
{
    juce::StringArray names;

    // Every address is accepted here, loopback included, unlike links().
    for (const auto& address : juce::IPAddress::getAllAddresses (false))
        names.add (address.toString());

    const auto computer = juce::SystemStats::getComputerName();

    if (computer.isNotEmpty())
    {
        names.add (computer);
        // The name is also given with .local, the multicast DNS form a phone on the network may
        // use.
        names.add (computer + ".local");
    }

    return names;
}
