/*
 * Runs the host simulator binary as a subprocess and drives it from two sides: JSON command lines
 * written to it, and a FakeRemote that sends and receives records over the network.
 * SimulatorProcess starts the binary, waits for its listening event and then reads its output
 * lines and parsed events. connect and pingThrough gather everything a host sends until the pong
 * of a ping, which marks the end of an answer. Each test starts its own simulator with flags
 * choosing the show, PIN, refresh interval or fault, then checks what the remote receives and what
 * the simulator prints. The RecordJson tests check the one-line JSON form used for the records the
 * simulator prints and is given.
 */
#include "FakeRemote.h"
#include "PlayerState.h"
#include "RecordJson.h"

#include "support/Subprocess.h"
#include "support/TestNetwork.h"

#include <csignal>
#include <gtest/gtest.h>
#include <regex>
#include <thread>

using namespace std::chrono_literals;

namespace
{
/** The simulator binary, started with the given flags and waited for until it listens. */
class SimulatorProcess
{
public:
    explicit SimulatorProcess (juce::StringArray flags = {})
    {
        // The binary path goes first, so the flags become its arguments.
        flags.insert (0, QUENTARO_HOST_SIM_PATH);
        process = std::make_unique<Subprocess> (flags);
        // Waits up to 10 s for the listening event; if it never comes, listening stays false and
        // each test stops at its first assertion.
        listening = process->waitForLineContaining ("\"event\": \"listening\"", 10s).has_value();
    }

    bool isListening() const noexcept { return listening; }
    Subprocess& get() noexcept { return *process; }

    bool command (const juce::String& line) { return process->writeLine (line); }

    /** The next output line containing the text; empty when none comes in time. */
    juce::String lineWith (const juce::String& text, std::chrono::milliseconds timeout = 5s)
    {
        // A timeout gives an empty string, which callers test with isEmpty or by parsing to void.
        return process->waitForLineContaining (text, timeout).value_or (juce::String());
    }

    /** The next event line of this name, parsed; void when none comes in time. */
    juce::var event (const juce::String& name, std::chrono::milliseconds timeout = 5s)
    {
        auto line = lineWith ("\"event\": \"" + name + "\"", timeout);
        // Callers detect a missing event with isVoid on the result.
        return line.isEmpty() ? juce::var() : juce::JSON::parse (line);
    }

    juce::var state()
    {
        // The command has to be written before waiting, or the state event would never come.
        command ("{\"cmd\": \"state\"}");
        return event ("state");
    }

private:
    std::unique_ptr<Subprocess> process;
    bool listening = false;
};

juce::String text (const juce::ValueTree& record, const char* name)
{
    return MessageRecord::text (record, name);
}

std::vector<int> kinds (const std::vector<juce::ValueTree>& records)
{
    std::vector<int> result;

    for (auto& record : records)
        result.push_back (FakeRemote::kind (record));

    return result;
}

/** Asks for the connection and waits until everything sent in answer has arrived; the show
    information comes first. */
std::vector<juce::ValueTree> connect (FakeRemote& remote)
{
    // The request is sent first and the ping after it, so every record of the answer arrives
    // before the pong.
    std::vector<juce::ValueTree> records;
    remote.send (RCType::ConnectRequest);
    remote.pingThrough ("0", records);
    return records;
}

/** A cue index or flag that the remote hands to its page unchanged must be a plain number. */
bool isScriptInteger (const juce::String& value)
{
    // The value must read back identically as an integer: "12" and "-1" pass, while "", " 42" and
    // "007" fail.
    return value.isNotEmpty() && juce::String (value.getIntValue()) == value;
}
} // namespace

//==============================================================================
TEST (RecordJson, KeepsOrderAndWireTypesBothWays)
{
    auto record =
        MessageRecord::build (RCType::ShowInfo, { { "HostName", "Stage \"A\"" }, { "ShowID", "7" }, { "Size", "1" } });
    juce::ValueTree row ("S0");
    row.setProperty ("SID", 42, nullptr);
    // UTF-8 text beyond ASCII, which must survive the round trip unchanged.
    row.setProperty ("SN", juce::String (juce::CharPointer_UTF8 ("Intro \xe0\xb8\x81")), nullptr);
    record.appendChild (row, nullptr);

    auto json = RecordJson::toJson (record);
    // A record must fit on a single line, because the simulator prints and reads records one line
    // at a time.
    EXPECT_FALSE (json.containsChar ('\n'));
    // Properties keep the order they were built in.
    EXPECT_LT (json.indexOf ("HostName"), json.indexOf ("ShowID"));
    EXPECT_LT (json.indexOf ("ShowID"), json.indexOf ("Size"));

    auto back = RecordJson::fromJson (json);
    EXPECT_TRUE (back.isEquivalentTo (record)) << json;
    // Wire types survive the round trip: integer properties come back as integers, and a numeric
    // string such as ShowID "7" stays a string.
    EXPECT_TRUE (back.getProperty ("RCType").isInt());
    EXPECT_TRUE (back.getChild (0).getProperty ("SID").isInt());
    EXPECT_TRUE (back.getProperty ("ShowID").isString());
}

TEST (RecordJson, TextsThatAreNotRecordsGiveNothing)
{
    // Empty text, non-JSON, an array, an object without RCType, and a valid record whose child has
    // only props all give an invalid tree.
    for (auto* line :
        { "", "not json", "[1, 2]", "{\"props\": {}}", "{\"RCType\": 1, \"children\": [{\"props\": {}}]}" })
        EXPECT_FALSE (RecordJson::fromJson (line).isValid()) << line;
}

//==============================================================================
TEST (HostSimulator, PrintsWhatTheRemoteSendsAndSendsWhatItIsGiven)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--no-show", "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    // Before any record names the remote, the simulator has nowhere to send.
    simulator.command ("{\"RCType\": 106, \"props\": {\"t\": \"1\"}}");
    // A record injected before the remote has spoken is reported as no-remote rather than sent.
    EXPECT_FALSE (simulator.event ("no-remote").isVoid());

    remote.send (RCType::ConnectRequest);
    // The simulator prints each record it receives; the remote's connection request shows as
    // RCType 1 carrying its IP address.
    auto printed = RecordJson::fromJson (simulator.lineWith ("\"RCType\""));
    EXPECT_EQ (MessageRecord::integer (printed, "RCType"), 1);
    EXPECT_EQ (text (printed, "IP"), "127.0.0.1");

    // An injected record is forwarded with its JSON types: the number 2 arrives as an integer,
    // while "3" stays text.
    simulator.command ("{\"RCType\": 101, \"props\": {\"currentcue\": 2, \"nextcue\": \"3\"}}");
    auto injected = remote.waitFor (RCType::CueState);
    ASSERT_TRUE (injected.isValid());
    EXPECT_TRUE (injected.getProperty ("currentcue").isInt());
    EXPECT_EQ (text (injected, "nextcue"), "3");

    simulator.command ("this is not a record");
    EXPECT_FALSE (simulator.event ("bad-input").isVoid());

    // SIGTERM must end the simulator with exit status 0.
    EXPECT_EQ (simulator.get().terminate (SIGTERM), 0);
}

TEST (HostSimulator, AnswersAConnectionRequestWithTheWholeShow)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--name", "Stage Left", "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    auto records = connect (remote);
    // With a built-in show and an armed loop, the answer has six records; the order is named by
    // the references below.
    std::vector<int> expected { 100, 103, 101, 102, 105, 104 };
    ASSERT_EQ (kinds (records), expected);
    auto& info = records[0];
    auto& table = records[1];
    auto& cues = records[2];
    auto& transport = records[3];
    auto& hotCues = records[4];
    auto& loop = records[5];

    EXPECT_EQ (text (info, "HostName"), "Stage Left");
    EXPECT_GT (MessageRecord::integer (info, "ShowID"), 0);
    EXPECT_TRUE (text (info, "ShowName").isNotEmpty());
    auto size = MessageRecord::integer (info, "Size");
    // The built-in show has at least 12 songs.
    EXPECT_GE (size, 12);
    ASSERT_EQ (info.getNumChildren(), size);

    auto document = juce::JSON::parse (text (table, "json"));
    ASSERT_TRUE (document.isArray()) << text (table, "json");
    // The cue table JSON holds one entry per song row.
    ASSERT_EQ (document.size(), size);

    for (int i = 0; i < size; ++i)
    {
        // Rows are looked up by name, not position, and must match the table's song names and cue
        // indices.
        auto row = info.getChildWithName ("S" + juce::String (i));
        ASSERT_TRUE (row.isValid()) << i;
        EXPECT_EQ (text (row, "SN"), document[i]["songname"].toString()) << i;
        EXPECT_TRUE (isScriptInteger (text (row, "SID"))) << i;
        EXPECT_EQ ((int) document[i]["cue"], i);
    }

    // Nothing has been fired yet, so the current cue is -1 and the next is 0, in both the table
    // and the cue state.
    EXPECT_EQ (text (table, "currentcue"), "-1");
    EXPECT_EQ (text (table, "nextcue"), "0");
    EXPECT_EQ (text (cues, "currentcue"), "-1");
    EXPECT_EQ (text (cues, "nextcue"), "0");

    // Nothing plays yet: the transport shows the first song, the next to play.
    EXPECT_EQ (text (transport, "pos"), "0");
    EXPECT_EQ (text (transport, "time"), "00:00:00:00");
    EXPECT_GT (MessageRecord::integer (transport, "maxpos"), 0);

    auto hotCueCount = MessageRecord::integer (hotCues, "Size");
    EXPECT_GE (hotCueCount, 8);
    ASSERT_EQ (hotCues.getNumChildren(), hotCueCount);
    // A colour is 6 or 8 hex digits, with an optional leading '#'.
    const std::regex colour ("#?([0-9a-fA-F]{6}|[0-9a-fA-F]{8})");

    for (int i = 0; i < hotCueCount; ++i)
    {
        auto row = hotCues.getChildWithName ("C" + juce::String (i));
        EXPECT_TRUE (text (row, "cueName").isNotEmpty()) << i;
        EXPECT_TRUE (std::regex_match (text (row, "colourCode").toStdString(), colour)) << i;
    }

    for (auto* name : { "songCue", "markerNum", "enabled" })
        EXPECT_TRUE (isScriptInteger (text (loop, name))) << name << " " << text (loop, name);

    // The built-in show starts with a loop armed.
    EXPECT_EQ (text (loop, "enabled"), "1");
}

TEST (HostSimulator, EchoesEveryPingUnchanged)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    // Pings come before any connection request too; "t" goes back as the remote wrote it.
    for (auto* t : { "0", "4294967295", "123456789012", " 42", "not a number" })
    {
        std::vector<juce::ValueTree> before;
        EXPECT_TRUE (remote.pingThrough (t, before).isValid()) << t;
        EXPECT_TRUE (before.empty()) << t;
    }
}

TEST (HostSimulator, ServesARemoteOnlyAfterTheRightPin)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--pin", "4321", "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    std::vector<juce::ValueTree> records;
    remote.send (RCType::ConnectRequest);
    remote.send (RCType::Play);
    ASSERT_TRUE (remote.pingThrough ("1", records).isValid());
    // Before pairing, the connection request is answered only with a 107 record, and the play is
    // dropped and reported as unpaired with its RCType 2.
    EXPECT_EQ (kinds (records), std::vector<int> { 107 });
    EXPECT_EQ ((int) simulator.event ("unpaired")["RCType"], 2);

    records.clear();
    remote.send (RCType::SubmitPin, { { "IP", FakeRemote::address }, { "Pin", "1234" } });
    ASSERT_TRUE (remote.pingThrough ("2", records).isValid());
    // A wrong PIN is answered with a 108 record and a pin-rejected event.
    EXPECT_EQ (kinds (records), std::vector<int> { 108 });
    EXPECT_FALSE (simulator.event ("pin-rejected").isVoid());

    records.clear();
    // Spaces around the right PIN are accepted, and the show information follows straight away.
    remote.send (RCType::SubmitPin, { { "IP", FakeRemote::address }, { "Pin", " 4321 " } });
    ASSERT_TRUE (remote.pingThrough ("3", records).isValid());
    ASSERT_FALSE (records.empty());
    EXPECT_EQ (FakeRemote::kind (records[0]), 100);
    EXPECT_GT (MessageRecord::integer (records[0], "ShowID"), 0);
    EXPECT_FALSE (simulator.event ("pin-accepted").isVoid());

    // The remote asks again 150 ms after its PIN; now it is served straight away, and the
    // play it sent before pairing was never carried out.
    remote.send (RCType::ConnectRequest);
    EXPECT_TRUE (remote.waitFor (RCType::ShowInfo).isValid());
    auto state = simulator.state();
    // Still stopped: the play sent before pairing had no effect.
    EXPECT_EQ (state["transport"].toString(), "stopped");
    EXPECT_EQ ((bool) state["paired"], true);
}

TEST (HostSimulator, CarriesOutTheRemotesCueCommands)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    ASSERT_FALSE (connect (remote).empty());

    // On the built-in show: song 5 has a marker 2, the hot cue "Encore" starts song 11 and
    // song 9's media is missing.
    struct Step
    {
        RCType type;
        std::vector<MessageRecord::Property> properties;
        const char* current;
        const char* next;
    };

    // Traced: play starts cue 0; next 3 is set and then played; the marker fires song 5; the hot
    // cue jumps to 11; cue 9 has no media and changes nothing; previous goes back to 10; cue 99
    // does not exist and changes nothing; stop leaves the cues as they were.
    const Step steps[] = {
        { RCType::Play, {}, "0", "1" },
        { RCType::SetNextCue, { { "ID", "3" } }, "0", "3" },
        { RCType::PlayNext, {}, "3", "4" },
        { RCType::FireMarker, { { "songCue", "5" }, { "markerNum", "2" } }, "5", "6" },
        { RCType::FireHotCue, { { "cueName", "Encore" } }, "11", "12" },
        { RCType::FireCue, { { "cue", "9" } }, "11", "12" },
        { RCType::PlayPrev, {}, "10", "11" },
        { RCType::SetNextCue, { { "ID", "99" } }, "10", "11" },
        { RCType::Stop, {}, "10", "11" },
    };

    for (auto& step : steps)
    {
        remote.send (step.type, step.properties);
        auto cues = remote.waitFor (RCType::CueState);
        ASSERT_TRUE (cues.isValid()) << (int) step.type;
        EXPECT_EQ (text (cues, "currentcue"), juce::String (step.current)) << (int) step.type;
        EXPECT_EQ (text (cues, "nextcue"), juce::String (step.next)) << (int) step.type;
    }

    // Both events were printed during the steps above: the hot cue by name and the missing media
    // by cue.
    EXPECT_EQ (simulator.event ("hot-cue")["cueName"].toString(), "Encore");
    EXPECT_EQ ((int) simulator.event ("media-missing")["cue"], 9);

    // The loop state echoes exactly the marker and flag that were set.
    remote.send (RCType::SetMarkerLoop, { { "songCue", "5" }, { "markerNum", "3" }, { "enabled", "1" } });
    auto loop = remote.waitFor (RCType::MarkerLoopState);
    EXPECT_EQ (text (loop, "songCue"), "5");
    EXPECT_EQ (text (loop, "markerNum"), "3");
    EXPECT_EQ (text (loop, "enabled"), "1");
}

TEST (HostSimulator, ReportsThePositionAdvancingWhilePlaying)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    ASSERT_FALSE (connect (remote).empty());

    remote.send (RCType::Play);
    // Hours have two or more digits, minutes and seconds run from 00 to 59, and frames from 00 to
    // 29.
    const std::regex time ("[0-9]{2,}:[0-5][0-9]:[0-5][0-9]:([0-2][0-9])");
    juce::int64 previous = -1;
    juce::String previousTime;

    for (int i = 0; i < 5; ++i)
    {
        auto transport = remote.waitFor (RCType::TransportState);
        ASSERT_TRUE (transport.isValid()) << i;
        auto pos = MessageRecord::integer64 (transport, "pos");
        auto timeText = text (transport, "time");
        EXPECT_LE (pos, MessageRecord::integer64 (transport, "maxpos"));
        // pos is the whole second of the time text: pos 3 gives formatTime(3000), whose first
        // eight characters are "00:00:03".
        EXPECT_EQ (timeText.substring (0, 8), PlayerState::formatTime (pos * 1000).substring (0, 8)); // the same second
        EXPECT_TRUE (std::regex_match (timeText.toStdString(), time)) << timeText;

        // The first report answers the play command itself and may still say 0; whole seconds
        // change less often than the reports come, the frames of the time text every time.
        if (i > 1)
        {
            EXPECT_GE (pos, previous) << i;
            // Comparing the text works because every field is zero-padded to a fixed width.
            EXPECT_GT (timeText, previousTime) << i;
        }

        previous = pos;
        previousTime = timeText;
    }

    remote.send (RCType::Pause);
    // A pause is answered with a cue state first, then the transport.
    ASSERT_TRUE (remote.waitFor (RCType::CueState).isValid());
    auto held = remote.waitFor (RCType::TransportState);
    auto state = simulator.state();
    EXPECT_EQ (state["transport"].toString(), "paused");
    // The paused position in the state matches the last transport that was reported.
    EXPECT_EQ ((juce::int64) state["position"], MessageRecord::integer64 (held, "pos"));

    // Positions come in seconds as printf's %g writes them; beyond the song they stop at its end.
    remote.send (RCType::SetPosition, { { "SetPos", "61.2345" } });
    remote.waitFor (RCType::CueState);
    auto moved = remote.waitFor (RCType::TransportState);
    EXPECT_EQ (text (moved, "pos"), "61");
    // 61.2345 s is 61234.5 ms, which rounds to 61235; pos shows the whole 61 s.
    EXPECT_EQ (text (moved, "time"), PlayerState::formatTime (61235));

    remote.send (RCType::SetPosition, { { "SetPos", "1.23457e+06" } });
    remote.waitFor (RCType::CueState);
    auto clamped = remote.waitFor (RCType::TransportState);
    // A position far beyond the song is held at its end, so pos equals maxpos.
    EXPECT_EQ (text (clamped, "pos"), text (clamped, "maxpos"));
}

TEST (HostSimulator, RepeatsTheStateForARemoteThatMissedIt)
{
    REQUIRE_PRIVATE_NETWORK();

    // The remote drops cue and transport states until its show screen is up, which happens
    // after the first burst; the host's repetition brings it up to date.
    SimulatorProcess simulator ({ "--refresh-ms", "200" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    // connect already took the first burst up to its pong, so the two pairs below can come only
    // from repetition.
    ASSERT_FALSE (connect (remote).empty());

    for (int i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (remote.waitFor (RCType::CueState).isValid()) << i;
        EXPECT_TRUE (remote.waitFor (RCType::TransportState).isValid()) << i;
    }
}

TEST (HostSimulator, AMinimalHostSaysEachThingOnceAndOnlyWhenItChanges)
{
    REQUIRE_PRIVATE_NETWORK();

    // The least a host must do, with a PIN: the journeys that depend on when state arrives run
    // against this, so that a host repeating itself cannot hide what the remote missed.
    SimulatorProcess simulator ({ "--minimal", "--pin", "4321" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    const std::vector<int> wholeShow { 100, 103, 101, 102, 105, 104 };

    struct Step
    {
        const char* what;
        std::function<void()> send;
        // The kinds expected from the step's action up to the pong of the ping that follows it.
        std::vector<int> answer; // up to the pong of a ping sent after it
    };

    const auto request = [&] { remote.send (RCType::ConnectRequest); };
    const auto nextCue = [&] (const char* cue) {
        // cue is captured by value, so the returned lambda does not refer to the parameter of the
        // call that made it.
        return [&remote, cue] { remote.send (RCType::SetNextCue, { { "ID", cue } }); };
    };

    const Step steps[] = {
        { "a request before the PIN", request, { 107 } },
        { "the PIN: the show and its state",
            [&] {
                remote.send (RCType::SubmitPin, { { "IP", FakeRemote::address }, { "Pin", "4321" } });
            },
            wholeShow },
        { "the request after the PIN: the show alone", request, { 100 } },
        { "a second of nothing: nothing repeated", [] { std::this_thread::sleep_for (1500ms); }, {} },
        // A stopped host's transport shows the next song: its length changes with it.
        { "a next cue that changes the cue state", nextCue ("3"), { 101, 102 } },
        { "the same next cue again: no change, nothing", nextCue ("3"), {} },
        { "hello starts a connection: its state once more",
            [&]
            {
                remote.send (RCType::Hello);
                request();
            },
            wholeShow },
        { "and a request after that: the show alone", request, { 100 } },
    };

    // Each step sends a ping with a new number, 1 to 8 in turn.
    int ping = 0;

    for (const auto& step : steps)
    {
        std::vector<juce::ValueTree> records;
        step.send();
        // Without a pong the rest would be meaningless, so the test stops at the first step that
        // lacks one.
        ASSERT_TRUE (remote.pingThrough (juce::String (++ping), records).isValid()) << step.what;
        EXPECT_EQ (kinds (records), step.answer) << step.what;
    }
}

TEST (HostSimulator, ASongThatPlaysToItsEndStopsAndSaysSo)
{
    REQUIRE_PRIVATE_NETWORK();

    // JUCE deletes the temporary file when it goes out of scope, after the simulator has read it.
    juce::TemporaryFile file (".json");
    // A 0.3 s song ends soon after play; the second song exists so there is a next cue.
    ASSERT_TRUE (file.getFile().replaceWithText (R"([{"songname": "Blip", "length": 0.3}, {"songname": "After"}])"));

    SimulatorProcess simulator ({ "--show", file.getFile().getFullPathName(), "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    ASSERT_FALSE (connect (remote).empty());

    remote.send (RCType::Play);
    ASSERT_TRUE (remote.waitFor (RCType::CueState).isValid());
    // Play is answered with a cue state, and the end of the song follows as an event for cue 0.
    EXPECT_EQ ((int) simulator.event ("song-ended")["cue"], 0);

    // The end is reported as a stop at the song's start, the song still the current one.
    auto cues = remote.waitFor (RCType::CueState);
    EXPECT_EQ (text (cues, "currentcue"), "0");
    EXPECT_EQ (text (cues, "nextcue"), "1");
    EXPECT_EQ (simulator.state()["transport"].toString(), "stopped");
}

TEST (HostSimulator, SilenceSendsAndAnswersNothingUntilItEnds)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    ASSERT_FALSE (connect (remote).empty());

    // The clock starts before asking, so the check below spans the whole second of silence.
    const auto silenceAsked = std::chrono::steady_clock::now();
    simulator.command ("{\"cmd\": \"silence\", \"seconds\": 1}");
    ASSERT_FALSE (simulator.event ("fault-started").isVoid());

    remote.send (RCType::ConnectRequest);
    remote.send (RCType::Ping, { { "t", "111" } });
    remote.send (RCType::Play);

    // Received and printed, but neither answered nor carried out.
    EXPECT_TRUE (simulator.lineWith ("\"t\": \"111\"").isNotEmpty());
    // The play appears as RCType 2 in the printed record.
    EXPECT_TRUE (simulator.lineWith ("\"RCType\": 2,").isNotEmpty());
    ASSERT_FALSE (simulator.event ("fault-ended").isVoid());
    EXPECT_GE (std::chrono::steady_clock::now() - silenceAsked, 1s);

    // Anything the silence let through would arrive before this pong.
    std::vector<juce::ValueTree> records;
    ASSERT_TRUE (remote.pingThrough ("222", records).isValid());
    EXPECT_TRUE (records.empty()) << kinds (records).size();
    // The play sent during the silence was never carried out.
    EXPECT_EQ (simulator.state()["transport"].toString(), "stopped");
}

TEST (HostSimulator, PongsOnlyAnswersPingsAndNothingElse)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--pongs-only", "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    std::vector<juce::ValueTree> records;
    remote.send (RCType::ConnectRequest);
    remote.send (RCType::Play);
    ASSERT_TRUE (remote.pingThrough ("7", records).isValid());
    // In pongs-only mode the connection request and play get nothing before the pong.
    EXPECT_TRUE (records.empty()) << kinds (records).size();

    // The fault is switched off by command, and the next request is served again.
    simulator.command ("{\"cmd\": \"pongs-only\", \"on\": false}");
    ASSERT_FALSE (simulator.event ("fault-ended").isVoid());
    remote.send (RCType::ConnectRequest);
    EXPECT_TRUE (remote.waitFor (RCType::ShowInfo).isValid());
}

TEST (HostSimulator, IgnoreNextCueKeepsTheNextCueUntilSwitchedOff)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    connect (remote);

    const int before = (int) simulator.state()["nextCue"];
    // The next cue must differ from 5 beforehand, so an ignored change can be seen.
    ASSERT_NE (before, 5);
    simulator.command ("{\"cmd\": \"ignore-next-cue\"}");
    ASSERT_FALSE (simulator.event ("fault-started").isVoid());
    remote.send (RCType::SetNextCue, { { "ID", "5" } });
    EXPECT_FALSE (simulator.event ("ignored").isVoid());
    EXPECT_EQ ((int) simulator.state()["nextCue"], before);
    EXPECT_TRUE ((bool) simulator.state()["ignoreNextCue"]);

    simulator.command ("{\"cmd\": \"ignore-next-cue\", \"on\": false}");
    ASSERT_FALSE (simulator.event ("fault-ended").isVoid());
    remote.send (RCType::SetNextCue, { { "ID", "5" } });
    // Once the fault is off, the same request changes the next cue and is answered with it.
    EXPECT_EQ ((int) remote.waitFor (RCType::CueState).getProperty ("nextcue"), 5);
    EXPECT_EQ ((int) simulator.state()["nextCue"], 5);
}

TEST (HostSimulator, StartsWithoutAShowAndLoadsOneLater)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--no-show", "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    auto records = connect (remote);
    // Without a show, only the show information goes out, with ShowID -1 and no rows.
    ASSERT_EQ (kinds (records), std::vector<int> { 100 });
    EXPECT_EQ (text (records[0], "ShowID"), "-1");
    EXPECT_EQ (records[0].getNumChildren(), 0);

    // Loading a show sends the remote a new announcement without a request, starting with the show
    // information and cue table.
    simulator.command ("{\"cmd\": \"load-show\"}");
    auto info = remote.waitFor (RCType::ShowInfo);
    EXPECT_GT (MessageRecord::integer (info, "ShowID"), 0);
    EXPECT_GE (info.getNumChildren(), 12);
    EXPECT_TRUE (remote.waitFor (RCType::CueTable).isValid());

    simulator.command ("{\"cmd\": \"unload-show\"}");
    // Unloading announces the empty show again.
    EXPECT_EQ (text (remote.waitFor (RCType::ShowInfo), "ShowID"), "-1");
}

TEST (HostSimulator, SwitchingShowsAnnouncesANewShow)
{
    REQUIRE_PRIVATE_NETWORK();

    SimulatorProcess simulator ({ "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());
    auto records = connect (remote);
    ASSERT_FALSE (records.empty());
    auto first = records[0];

    auto previous = first;

    // There and back: every switch is a new show identifier, even back to the first show.
    for (int i = 0; i < 2; ++i)
    {
        simulator.command ("{\"cmd\": \"switch-show\"}");
        auto info = remote.waitFor (RCType::ShowInfo);
        ASSERT_TRUE (info.isValid()) << i;
        EXPECT_NE (text (info, "ShowID"), text (previous, "ShowID")) << i;
        EXPECT_NE (text (info, "ShowName"), text (previous, "ShowName")) << i;

        auto table = remote.waitFor (RCType::CueTable);
        EXPECT_EQ (juce::JSON::parse (text (table, "json")).size(), info.getNumChildren()) << i;
        previous = info;
    }

    // Two switches lead back to the first show's name, but under a new identifier.
    EXPECT_EQ (text (previous, "ShowName"), text (first, "ShowName"));
    EXPECT_NE (text (previous, "ShowID"), text (first, "ShowID"));
}

TEST (HostSimulator, PlaysAShowFromAFile)
{
    REQUIRE_PRIVATE_NETWORK();

    const juce::String document =
        R"([{"cue": 0, "songname": "Sound Check", "tracks": 2, "markers": [)"
        R"({"index": 0, "position": 0, "name": "Kick", "songCue": 0, "loopActive": false},)"
        R"({"index": 1, "position": 4.5005, "name": "Snare", "songCue": 0, "loopActive": false}],)"
        R"("tempos": [{"bpm": 96.5, "position": 0, "songCue": 0}],)"
        R"("timesignature": [{"numerator": 5, "denominator": 4, "position": 0, "songCue": 0}],)"
        R"("file_missing": false},)"
        R"({"cue": 1, "songname": "Line Check", "tracks": 1, "markers": [], "tempos": [],)"
        R"("timesignature": [], "file_missing": true}])";

    juce::TemporaryFile file (".json");
    ASSERT_TRUE (file.getFile().replaceWithText (document));

    SimulatorProcess simulator ({ "--show", file.getFile().getFullPathName(), "--refresh-ms", "0" });
    ASSERT_TRUE (simulator.isListening());
    FakeRemote remote;
    ASSERT_TRUE (remote.isReady());

    auto records = connect (remote);
    // No marker in the file has its loop set, so the loop-state record is missing from the answer.
    ASSERT_EQ (kinds (records), (std::vector<int> { 100, 103, 101, 102, 105 }));
    auto& info = records[0];
    // The show is named after the file, without its extension.
    EXPECT_EQ (text (info, "ShowName"), file.getFile().getFileNameWithoutExtension());
    EXPECT_EQ (text (info, "Size"), "2");

    auto sent = juce::JSON::parse (text (records[1], "json"));
    // Both sides are parsed and printed again in the same form, so only content is compared, not
    // spacing or number spelling.
    EXPECT_EQ (juce::JSON::toString (sent, true), juce::JSON::toString (juce::JSON::parse (document), true));

    // Without "length", a song plays on for 30 s after its last marker: 34.501 s, whole seconds up.
    EXPECT_EQ (text (records[3], "maxpos"), "35");
}

TEST (HostSimulator, SaysGoodbyeOnDisconnectAndOnQuitting)
{
    REQUIRE_PRIVATE_NETWORK();

    // 0 stands for the disconnect command; SIGTERM and SIGINT test quitting, and each iteration
    // starts its own simulator and remote.
    for (auto signalNumber : { 0, SIGTERM, SIGINT })
    {
        SCOPED_TRACE (signalNumber);
        SimulatorProcess simulator ({ "--refresh-ms", "0" });
        ASSERT_TRUE (simulator.isListening());
        FakeRemote remote;
        ASSERT_TRUE (remote.isReady());
        ASSERT_FALSE (connect (remote).empty());

        if (signalNumber != 0)
        {
            EXPECT_EQ (simulator.get().terminate (signalNumber), 0);
            EXPECT_TRUE (remote.waitFor (RCType::HostDisconnect).isValid());
            // After a signal the simulator is gone, so the rest of the loop applies only to the
            // disconnect command.
            continue;
        }

        simulator.command ("{\"cmd\": \"disconnect\"}");
        EXPECT_TRUE (remote.waitFor (RCType::HostDisconnect).isValid());
        // The goodbye event reports that the disconnect record was actually sent.
        EXPECT_TRUE ((bool) simulator.event ("goodbye")["sent"]);

        // The remote is forgotten until it speaks again.
        simulator.command ("{\"RCType\": 106, \"props\": {\"t\": \"1\"}}");
        EXPECT_FALSE (simulator.event ("no-remote").isVoid());
        remote.send (RCType::ConnectRequest);
        // A new connection request from the remote makes it known again and gets it served.
        EXPECT_TRUE (remote.waitFor (RCType::ShowInfo).isValid());
    }
}
