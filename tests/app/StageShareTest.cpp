// The stage view's sharing as plain logic: the port the environment names, the state the phones
// are sent, and the switch kept beside the stage view's place.

#include "app/StageShare.h"
#include "app/StageViewSettings.h"
#include "app/StartOptions.h"

#include <gtest/gtest.h>

// The cases expect a value trimmed of outer spaces to be used when it is a plain decimal from 1 to
// 65535, and anything else, including empty, 0, too large, signed, hex or with inner or trailing
// text, to give 9280.
TEST (StageShare, ThePortIsTheEnvironmentsWhenItNamesOne)
{
    const struct
    {
        const char* value;
        int port;
    } cases[] = {
        { "", 9280 },
        { "8080", 8080 },
        { " 9300 ", 9300 },
        { "1", 1 },
        { "65535", 65535 },
        { "0", 9280 },
        { "65536", 9280 },
        { "99999999999", 9280 },
        { "-1", 9280 },
        { "80x", 9280 },
        { "0x50", 9280 },
        { "9 280", 9280 },
    };

    // The value is printed in quotes on failure, so a case such as " 9300 " shows its spaces.
    for (const auto& c : cases)
        EXPECT_EQ (StageShare::portFrom (c.value), c.port) << "\"" << c.value << "\"";
}

TEST (StageShare, TheStateSentIsTheFactsAsJsonWhateverTheNamesHold)
{
    StageFacts facts;
    // The song holds a quote, a backslash, a two-byte UTF-8 letter, markup and a newline, so it
    // reads back equal only if stateJson escapes each of them.
    facts.song = juce::String::fromUTF8 ("2 - \"Br\xc3\xbc"
                                         "cke\" \\ <img src=x onerror=alert(1)>\n");
    facts.timeLeft = "1:30";
    facts.next = "Next: 3 - </script>";
    facts.place = "Song 3 of 5";
    facts.motion = "Playing";
    facts.dimmed = true;
    facts.banner = "No reply from host for 4 s";

    // Only the urgency changes between passes; each pass checks its name as the text the phones
    // receive.
    for (const auto& [urgency, text] :
        { std::pair { StageFacts::Urgency::normal, "normal" }, std::pair { StageFacts::Urgency::warning, "warning" },
            std::pair { StageFacts::Urgency::danger, "danger" } })
    {
        facts.urgency = urgency;
        const auto json = StageShare::stateJson (facts);
        // The newline inside the song must come out escaped, or the frame would split in two.
        EXPECT_FALSE (json.containsChar ('\n')) << "one line: one frame";
        const auto read = juce::JSON::parse (json);
        EXPECT_EQ (read["song"].toString(), facts.song);
        EXPECT_EQ (read["timeLeft"].toString(), "1:30");
        EXPECT_EQ (read["next"].toString(), facts.next);
        EXPECT_EQ (read["place"].toString(), "Song 3 of 5");
        EXPECT_EQ (read["motion"].toString(), "Playing");
        EXPECT_EQ (read["urgency"].toString(), text);
        // Dimmed must arrive as a JSON boolean, not as a string or a number.
        EXPECT_TRUE (read["dimmed"].isBool() && (bool) read["dimmed"]);
        EXPECT_EQ (read["banner"].toString(), facts.banner);
    }
}

TEST (StageShare, TheSwitchIsKeptOffUnlessTurnedOn)
{
    StageViewSettings on;
    on.shareOnNetwork = true;
    EXPECT_TRUE (StageViewSettings::fromText (on.toText()).shareOnNetwork);
    EXPECT_FALSE (StageViewSettings::fromText (StageViewSettings().toText()).shareOnNetwork);

    // An older file, or one a hand damaged: off.
    for (const auto* text : { "{}", "{\"shareOnNetwork\": \"true\"}", "{\"shareOnNetwork\": 1}", "not json" })
        EXPECT_FALSE (StageViewSettings::fromText (text).shareOnNetwork) << text;

    // The flag is also expected to be read when another flag follows it.
    EXPECT_TRUE (StartOptions::parse ({ "--share-stage-view", "--full-screen" }).shareStageView);
    EXPECT_TRUE (StartOptions::parse ({ "--share-stage-view" }).error.isEmpty());
    EXPECT_FALSE (StartOptions::parse ({ "--demo" }).shareStageView);
}
