/*
 * Puts the screen into a demo show: a fixed list of songs, markers and hot cues shown as if a host
 * had sent them, with the controls disabled. start clears the session and fills ShowState, the
 * header and the cards. If the page bridge is attached, it then fills the page a little later from
 * the JSON built by showDocument. exit takes the demo state away and clears both the display and
 * the page.
 */
#include "show/DemoShow.h"

#include "lookandfeel/Palette.h"
#include "show/Show.h"

namespace
{
struct DemoSong
{
    const char* name;
    int tracks;
    double bpm;
};

// Each song's index in this array is its cue number, both in showDocument and in songs.
const DemoSong demoSongs[] = {
    { "Midnight Serenade", 8, 128 },
    { "Whispers in the Wind", 12, 90 },
    { "Electric Dreams", 16, 140 },
    { "Lost in the Stars", 10, 110 },
    { "Dancing in the Moonlight", 8, 124 },
    { "Fire and Ice", 14, 132 },
    { "Soulful Redemption", 6, 85 },
    { "Northern Lights", 8, 118 },
    { "Live in Tokyo", 24, 128 },
    { "No More Pain", 4, 95 },
    { "Peaceful Morning", 8, 72 },
    { "In Your Heart", 10, 100 },
    { "With You", 6, 88 },
    { "Without Love", 8, 105 },
    { "My Love", 12, 120 },
    { "Save Me", 16, 135 },
};

// The same markers, at the same positions, go into every song of the document.
const std::pair<const char*, int> demoMarkers[] = {
    { "Intro", 0 },
    { "Verse", 48000 },
    { "Chorus", 96000 },
    { "Bridge", 144000 },
    { "Outro", 192000 },
};

const std::pair<const char*, const char*> demoHotCues[] = {
    { "Strobe", "ffff3333" },
    { "Smoke", "ff888888" },
    { "Laser Blue", "ff3366ff" },
    { "Laser Green", "ff33cc66" },
    { "Pyro", "ffff6600" },
    { "Blackout", "ff333333" },
    { "Spot Center", "ffffcc00" },
    { "Spot Wash", "ffffee88" },
    { "Haze", "ff99aabb" },
    { "UV", "ff9933ff" },
    { "Follow Spot", "ffff6699" },
    { "House Lights", "ffffdddd" },
};

// In milliseconds: start gives the transport demoPosition / 1000 = 112 seconds, and the slider
// gets 112345 within its range of 0 to 240000 (demoLengthSeconds * 1000).
constexpr int demoPosition = 112345;
constexpr int demoLengthSeconds = 240;
constexpr int pageDelayMs = 350;

// The returned var holds the new DynamicObject by reference count, so it owns it.
juce::var objectWith (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    auto* object = new juce::DynamicObject();

    for (auto& [name, value] : properties)
        object->setProperty (name, value);

    return juce::var (object);
}
} // namespace

const juce::String DemoShow::showName { "Summer Night Concert" };

juce::String DemoShow::showDocument()
{
    juce::Array<juce::var> document;

    for (int cue = 0; cue < (int) std::size (demoSongs); ++cue)
    {
        const auto& song = demoSongs[cue];
        juce::Array<juce::var> markers;

        // loopActive is true only for the first song's third marker.
        for (int index = 0; index < (int) std::size (demoMarkers); ++index)
            markers.add (objectWith ({ { "index", index }, { "position", demoMarkers[index].second },
                { "name", juce::String (demoMarkers[index].first) }, { "songCue", cue },
                { "loopActive", cue == 0 && index == 2 } }));

        const auto tempo = objectWith ({ { "bpm", song.bpm }, { "position", 0 }, { "songCue", cue } });
        const auto signature =
            objectWith ({ { "numerator", 4 }, { "denominator", 4 }, { "position", 0 }, { "songCue", cue } });

        document.add (objectWith ({ { "cue", cue }, { "songname", juce::String (song.name) }, { "tracks", song.tracks },
            { "markers", markers }, { "tempos", juce::Array<juce::var> { tempo } },
            { "timesignature", juce::Array<juce::var> { signature } }, { "file_missing", false } }));
    }

    return juce::JSON::toString (document, false);
}

std::vector<ShowState::Song> DemoShow::songs()
{
    std::vector<ShowState::Song> list;

    for (int cue = 0; cue < (int) std::size (demoSongs); ++cue)
        list.push_back ({ cue, demoSongs[cue].name });

    return list;
}

std::vector<HotCue> DemoShow::hotCues()
{
    std::vector<HotCue> cues;

    for (auto& [name, colour] : demoHotCues)
        cues.push_back ({ name, colour });

    return cues;
}

void DemoShow::start (Show& show)
{
    auto& state = show.state;
    // The session is cleared first, so nothing of an earlier host's show stays beside the demo's
    // values.
    state.clearSession();
    state.demoMode = true;
    state.showId = 1;
    state.songs = songs();
    state.currentCue = 0;
    state.nextCue = 1;
    state.showName = showName;
    state.transport.arrived (demoLengthSeconds, demoPosition / 1000, 0); // standing, 1:52 into the song

    show.header.setStatus ("Demo - Preview only", Palette::secondaryText);
    show.header.setLatency (-1);
    show.header.setPingLoss (-1);
    show.setHostSilence (0); // a host's silence, if one was still shown, is not the demo's
    show.header.setDisconnectButtonText ("Exit Demo");

    show.showCard.setValue (showName);
    show.nowPlayingCard.setValue (state.cueText (0));
    show.nextCueCard.setValue (state.cueText (1));
    show.hotCuePanel.setHotCues (hotCues());

    show.positionSlider.setRange (0.0, 240000.0, 1.0);
    show.positionSlider.setValue ((double) demoPosition, juce::dontSendNotification);
    // A fixed text that is not derived from demoPosition.
    show.timeLabel.setText ("01:23:45:12", juce::dontSendNotification);
    show.setControlsEnabled (false);

    if (show.midiPanelShown)
        show.showShowTab();

    // With no page attached, only the native cards show the demo.
    if (! show.getBridge().isAttached())
        return;

    // The JSON is built now and captured; the SafePointer becomes null if the Show is deleted
    // before the delay ends.
    juce::Timer::callAfterDelay (pageDelayMs,
        [safeShow = juce::Component::SafePointer<Show> (&show), json = showDocument()]
        {
            // Ended before its page was filled: the rows would outlive it.
            if (safeShow == nullptr || ! safeShow->state.demoMode || ! safeShow->getBridge().isAttached())
                return;

            auto& page = safeShow->getBridge();
            // The page is set up first, then given the table with current cue "0" and next cue
            // "1", matching state.currentCue and state.nextCue.
            page.windowOnload();
            page.setTableData (json, "0", "1");
            page.setCurrentCue (0, -1);
            page.setNextCue (1);
            page.setTransportPosition (demoPosition);
        });
}

// Gives back the controls and the button text, then clears the native display and the page. Leaves
// currentCue and nextCue as they stand.
void DemoShow::exit (Show& show)
{
    auto& state = show.state;
    state.demoMode = false;
    state.showName.clear();
    state.songs.clear();
    show.hotCuePanel.setHotCues ({});

    show.setControlsEnabled (true);
    show.header.setDisconnectButtonText ("Disconnect");
    show.clearDisplay();
    show.getBridge().clearShow();
}
