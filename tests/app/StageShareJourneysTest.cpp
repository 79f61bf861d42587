// The stage view shared with a phone on the stage's network: the program here at 10.211.0.1,
// the host simulator and the phone (Debian's Chromium at a phone's size) in the network
// namespace "host" at 10.211.0.2, joined by a veth pair (scripts/with-avahi.sh with
// QUENTARO_AVAHI_PEER_NETNS=1 builds it). The operator turns sharing on in the Controls overlay;
// the phone opens the address its QR code carries, read from the screen as a camera would; the
// phone's page is judged by what it shows, and how soon after the host's record.

#include "support/JourneyFixture.h"

#include "app/ControlsOverlay.h"

namespace
{
const juce::String hostAddress { "10.211.0.2" };
const auto controlsLayout = ControlsOverlay::computeLayout (1200, 800);
const juce::Rectangle<int> controlsButton { 1090, 766, 100, 28 }; // the bottom strip's right end

/** What the phone's page showed at a moment (a line of web/tests/support/stagePhone.mjs). */
struct PhoneSaw
{
    juce::int64 at = 0; // the clock's milliseconds
    juce::String song, time, next, place, banner;
    bool dimmed = false;

    static std::optional<PhoneSaw> of (const juce::String& line)
    {
        const auto json = juce::JSON::parse (line);

        if (! json.hasProperty ("at"))
            return std::nullopt;

        return PhoneSaw { (juce::int64) json["at"], json["song"], json["time"], json["next"], json["place"],
            json["banner"], (bool) json["dimmed"] };
    }
};

class StageShareJourneys : public Journeys
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (juce::SystemStats::getEnvironmentVariable ("QUENTARO_PEER_NETNS", {}), "host")
            << "runs inside scripts/with-avahi.sh with QUENTARO_AVAHI_PEER_NETNS=1";
        showFile.getFile().replaceWithText (manySongsShow (5, 240));
        Journeys::SetUp();
    }

    void TearDown() override
    {
        if (phone != nullptr)
            phone->terminate (SIGTERM);

        Journeys::TearDown();
    }

    juce::StringArray simulatorCommand() override
    {
        return { "/usr/bin/env", "ip", "netns", "exec", "host", QUENTARO_HOST_SIM_PATH, "--no-announce", "--minimal",
            "--show", showFile.getFile().getFullPathName() };
    }

    /** The QR code on the screen, decoded as a phone's camera would; empty while there is none. */
    juce::String qrCodeShown()
    {
        const auto file = juce::File::createTempFile (".png");
        savePng (file, shot (controlsLayout.qr));
        juce::ChildProcess zbar;
        juce::String text;

        if (zbar.start (juce::StringArray { "zbarimg", "--raw", "-q", file.getFullPathName() }))
            text = zbar.readAllProcessOutput().trim();

        file.deleteFile();
        return text;
    }

    /** The host says a record; the clock's milliseconds when it did. */
    juce::int64 hostSays (const juce::String& record)
    {
        EXPECT_TRUE (simulator->writeLine (record));
        return juce::Time::currentTimeMillis();
    }

    /** The first thing the phone shows that satisfies the condition, within the time. */
    std::optional<PhoneSaw> phoneShows (std::function<bool (const PhoneSaw&)> condition,
        std::chrono::milliseconds within)
    {
        for (const auto end = Clock::now() + within; Clock::now() < end;)
            if (const auto line = phone->readLine (100ms))
                if (const auto saw = PhoneSaw::of (*line); saw.has_value() && condition (*(lastSeen = saw)))
                    return saw;

        return std::nullopt;
    }

    juce::TemporaryFile showFile { ".json" };
    std::unique_ptr<Subprocess> phone;
    std::optional<PhoneSaw> lastSeen;
};
} // namespace

TEST_F (StageShareJourneys, APhoneOpensTheQrCodesAddressAndFollowsTheHostWithinAFifthOfASecond)
{
    connectByTyping (hostAddress);

    // Off until the operator turns it on: nothing listens.
    juce::StreamingSocket probe;
    EXPECT_FALSE (probe.connect ("127.0.0.1", 9280, 1000)) << "nothing listens with sharing off";

    // The operator shares the stage view: the overlay shows the address and its QR code.
    ASSERT_TRUE (clickAt (controlsButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return nothingOver (controlsLayout.card); }, 3s));
    const auto toggle = controlsLayout.share;
    ASSERT_TRUE (clickAt (toggle.withWidth (toggle.getHeight()).getCentre()));
    juce::String link;
    ASSERT_TRUE (eventually ([&] { return (link = qrCodeShown()).isNotEmpty(); }, 5s)) << "a QR code on the screen";
    saveScreenshot ("stage-share-overlay");

    // The address on the stage's network, never loopback, with the link's code.
    const juce::String prefix { "http://10.211.0.1:9280/s/" };
    EXPECT_TRUE (link.startsWith (prefix) && link.endsWithChar ('/') && link.length() == prefix.length() + 13) << link;
    ASSERT_TRUE (clickAt (controlsLayout.close.getCentre()));

    phone = std::make_unique<Subprocess> (juce::StringArray { "/usr/bin/env", "ip", "netns", "exec", "host", "node",
        QUENTARO_SOURCE_DIR "/web/tests/support/stagePhone.mjs", link });
    ASSERT_TRUE (phone->waitForLineContaining ("\"status\":200", 20s).has_value()) << "the page opened";

    // Each record of the host (said once) reaches the phone's screen within 200 ms.
    const struct
    {
        const char* record;
        const char *song, *time, *next, *place;
    } records[] = {
        { R"({"RCType": 101, "props": {"currentcue": 2, "nextcue": 3}})", "2 - Song 2", "4:00", "Next: 3 - Song 3",
            "Song 3 of 5" },
        { R"({"RCType": 102, "props": {"maxpos": 240, "pos": 150, "time": "00:02:30:00"}})", "2 - Song 2", "1:30",
            "Next: 3 - Song 3", "Song 3 of 5" },
        { R"({"RCType": 101, "props": {"currentcue": 3, "nextcue": 4}})", "3 - Song 3", "1:30", "Next: 4 - Song 4",
            "Song 4 of 5" },
        { R"({"RCType": 102, "props": {"maxpos": 240, "pos": 215, "time": "00:03:35:00"}})", "3 - Song 3", "0:25",
            "Next: 4 - Song 4", "Song 4 of 5" },
    };

    for (auto& r : records)
    {
        SCOPED_TRACE (r.record);
        const auto said = hostSays (r.record);
        const auto saw = phoneShows ([&] (const PhoneSaw& s)
            { return s.song == r.song && s.time == r.time && s.next == r.next && s.place == r.place; },
            3s);
        ASSERT_TRUE (saw.has_value()) << "the phone shows " << r.song << " / " << r.time << "; it showed "
                                      << (lastSeen ? lastSeen->song + " / " + lastSeen->time + " / " + lastSeen->next
                                                     + " / " + lastSeen->place
                                                   : juce::String ("nothing"));
        std::cout << "[ share    ] " << r.song << " / " << r.time << ": on the phone " << (saw->at - said)
                  << " ms after the host's record" << std::endl;
        EXPECT_LE (saw->at - said, 200);
    }

    ASSERT_TRUE (phone->writeLine ("shot " QUENTARO_SCREENSHOT_DIR "/journey-stage-share-phone.png"));
    ASSERT_TRUE (phone->waitForLineContaining ("\"shot\"", 10s).has_value());

    // What a browser sends on the WebSocket reaches nothing: the host hears no command.
    ASSERT_TRUE (phone->writeLine (R"(forge {"RCType": 2, "props": {}})"));
    ASSERT_TRUE (phone->waitForLineContaining ("\"forged\":true", 10s).has_value()) << "the forged socket opened";
    EXPECT_FALSE (simulatorReceived (RCType::Play, 2s));
    EXPECT_FALSE (simulatorReceived (RCType::PlayNext, 100ms));

    // The host falls silent: the phone dims under the banner as the laptop's view does.
    hostSays (R"({"cmd": "silence", "seconds": 8})");
    EXPECT_TRUE (
        phoneShows ([] (const PhoneSaw& s) { return s.dimmed && s.banner.startsWith ("No reply from host for "); }, 6s)
            .has_value());
    ASSERT_TRUE (phone->writeLine ("shot " QUENTARO_SCREENSHOT_DIR "/journey-stage-share-phone-silent.png"));
    ASSERT_TRUE (phone->waitForLineContaining ("\"shot\"", 10s).has_value());

    // A new link: the QR code changes, and the old link's page says so.
    ASSERT_TRUE (clickAt (controlsButton.getCentre()));
    ASSERT_TRUE (eventually ([&] { return nothingOver (controlsLayout.card); }, 3s));
    ASSERT_TRUE (clickAt (controlsLayout.newLink.getCentre()));
    juce::String newLink;
    EXPECT_TRUE (eventually ([&] { return (newLink = qrCodeShown()).isNotEmpty() && newLink != link; }, 5s)) << newLink;
    EXPECT_TRUE (
        phoneShows ([] (const PhoneSaw& s) { return s.banner == "This link no longer works: scan the new code"; }, 10s)
            .has_value());
}
