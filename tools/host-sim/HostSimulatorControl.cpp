// HostSimulator: its control-line language, what a test or the person at the simulator's
// standard input asks of the host (faults, shows loaded and unloaded, a state report).

#include "tools/host-sim/HostSimulator.h"

// Turns one control line into action. handleCommandLine parses the line, answers empty and
// unparseable lines and the two send kinds itself, then takes the lock and passes every other kind
// to runCommand. runCommand changes the fault flags, the link or the player and reports each
// change as an event line. Loading, unloading, reloading and switching shows end in announce, so a
// show change always reaches the remote. emitState writes one "state" event with a snapshot of the
// player and the link.
bool HostSimulator::handleCommandLine (const juce::String& text)
{
    auto line = ControlLine::parse (text);

    switch (line.kind)
    {
        case ControlLine::Kind::nothing: return true;

        case ControlLine::Kind::invalid: emitEvent ("bad-input", { { "reason", line.error } }); return false;

        case ControlLine::Kind::sendRecord:
        case ControlLine::Kind::sendRaw:
        {
            // Sends run before the lock below is taken; a false result means no remote address is
            // known yet, and is reported as a no-remote event.
            auto sent = line.kind == ControlLine::Kind::sendRecord ? send (line.record) : sendBlob (line.raw);

            if (! sent)
                emitEvent ("no-remote");

            return sent;
        }

        case ControlLine::Kind::silence:
        case ControlLine::Kind::pongsOnly:
        case ControlLine::Kind::ignoreNextCue:
        case ControlLine::Kind::loseNextPin:
        case ControlLine::Kind::loadShow:
        case ControlLine::Kind::unloadShow:
        case ControlLine::Kind::reloadShow:
        case ControlLine::Kind::switchShow:
        case ControlLine::Kind::disconnect:
        case ControlLine::Kind::state: break;
    }

    // The lock is taken once here for the whole command, because runCommand and the methods it
    // calls touch the player, the link and the fault flags without locking anything themselves.
    std::lock_guard<std::mutex> guard (lock);
    runCommand (line);
    return true;
}

void HostSimulator::runCommand (const ControlLine& line)
{
    auto now = Clock::now();

    switch (line.kind)
    {
        case ControlLine::Kind::silence: silence (line.seconds, now); break;

        case ControlLine::Kind::pongsOnly:
            link.setPongsOnly (line.on);
            emitEvent (line.on ? "fault-started" : "fault-ended", { { "fault", "pongs-only" } });
            break;

        case ControlLine::Kind::ignoreNextCue:
            ignoreNextCue = line.on;
            emitEvent (line.on ? "fault-started" : "fault-ended", { { "fault", "ignore-next-cue" } });
            break;

        case ControlLine::Kind::loseNextPin:
            // The flag is armed whatever line.on says; this command only starts the fault and
            // never ends it.
            loseNextPin = true;
            emitEvent ("fault-started", { { "fault", "lose-next-pin" } });
            break;

        case ControlLine::Kind::loadShow:
        {
            // A load with no file name falls back to the built-in main show.
            if (line.file.isEmpty())
            {
                loadShow (BuiltInShows::mainShow(), false);
                break;
            }

            juce::String error;

            // On failure readShowFile fills error, and the show that is loaded stays loaded.
            if (auto show = readShowFile (line.file, error))
                loadShow (std::move (*show), false);
            else
                emitEvent ("bad-input", { { "reason", error } });

            break;
        }

        case ControlLine::Kind::unloadShow:
            player.unloadShow();
            // Clearing the flag makes the next switch load the second show.
            secondShowLoaded = false;
            emitEvent ("show-unloaded");
            announce (now);
            break;

        case ControlLine::Kind::reloadShow:
        {
            // As a host does when its operator closes the show and opens it again: ShowID -1,
            // then the same show under the same identifier.
            const auto* show = player.getShow();

            if (show == nullptr)
            {
                emitEvent ("bad-input", { { "reason", "no show to reload" } });
                break;
            }

            // The show is copied before unloading, because getShow points into the player's
            // storage and unloadShow resets it.
            auto again = *show;
            // The identifier must be read before the unload, since getShowId returns -1 once no
            // show is loaded.
            const auto showId = player.getShowId();
            player.unloadShow();
            emitEvent ("show-unloaded");
            announce (now);

            // Unlike loadShow, this reuses the old identifier and leaves lastShowId as it was.
            player.loadShow (std::move (again), showId);
            emitEvent ("show-loaded",
                { { "showId", player.getShowId() }, { "showName", player.getShow()->name },
                    { "songs", player.getShow()->size() } });
            announce (Clock::now());
            break;
        }

        case ControlLine::Kind::switchShow:
            // Switching alternates between the two built-in shows, and each switch gets a fresh
            // identifier through loadShow.
            if (secondShowLoaded)
                loadShow (BuiltInShows::mainShow(), false);
            else
                loadShow (BuiltInShows::secondShow(), true);
            break;

        case ControlLine::Kind::disconnect: goodbye (now, true); break;

        case ControlLine::Kind::state: emitState(); break;

        case ControlLine::Kind::nothing:
        case ControlLine::Kind::invalid:
        case ControlLine::Kind::sendRecord:
        // These kinds never get here, because handleCommandLine returns before taking the lock.
        case ControlLine::Kind::sendRaw: break;
    }
}

void HostSimulator::silence (double seconds, Clock::time_point now)
{
    // A year is silence enough, and keeps the end inside the clock's range.
    auto capped = std::min (seconds, 365.0 * 24 * 3600);
    // For example, 1e9 seconds is capped to 31,536,000 s, which is 3.1536e13 microseconds. The
    // event still reports the seconds that were asked for.
    link.silenceUntil (now + std::chrono::microseconds ((juce::int64) (capped * 1.0e6)));
    emitEvent ("fault-started", { { "fault", "silence" }, { "seconds", seconds } });
}

void HostSimulator::loadShow (ShowDocument show, bool isSecondShow)
{
    // Every load is a new show to the remote, which ignores a show identifier it already has.
    player.loadShow (std::move (show), ++lastShowId);
    secondShowLoaded = isSecondShow;

    emitEvent ("show-loaded",
        { { "showId", player.getShowId() }, { "showName", player.getShow()->name },
            { "songs", player.getShow()->size() } });

    announce (Clock::now());
}

void HostSimulator::emitState()
{
    auto& loop = player.getLoop();
    // The juce::var built from this pointer holds the object by reference count, so no delete is
    // needed.
    auto* loopObject = new juce::DynamicObject();
    loopObject->setProperty ("songCue", loop.songCue);
    loopObject->setProperty ("markerNum", loop.markerNum);
    loopObject->setProperty ("enabled", loop.enabled);

    auto now = Clock::now();

    // "paired" is reported only when a remote address is known as well as paired.
    emitEvent ("state",
        { { "transport", PlayerState::transportName (player.getTransport()) }, { "currentCue", player.getCurrentCue() },
            { "nextCue", player.getNextCue() }, { "position", (double) player.getPositionMs() / 1000.0 },
            { "maxpos", player.getMaxPositionMs() }, { "time", PlayerState::formatTime (player.getPositionMs()) },
            { "loop", juce::var (loopObject) }, { "showId", player.getShowId() },
            { "showName", player.hasShow() ? player.getShow()->name : juce::String() }, { "remote", link.getAddress() },
            { "pinRequired", link.requiresPin() }, { "paired", link.knowsRemote() && link.isPaired() },
            { "silent", link.isSilent (now) }, { "pongsOnly", link.isPongsOnly() },
            { "ignoreNextCue", ignoreNextCue } });
}
