#pragma once

#include "Schedule.h"
#include "SimHost.h"
#include "SimNetwork.h"
#include "SimRemote.h"

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>

/**
    One schedule played on the stage: the network, the host, the remote and its operator, and
    after every event the checks of what must always hold. Each check has a name; the first that
    fails ends the run, with the time, what it saw and (when asked) the trace of what led there.
    Deterministic: the same schedule gives the same run. One thread.
*/
class Stage
{
public:
    struct Failure
    {
        juce::String check, detail;
        juce::uint32 atMs = 0; // since the start
    };

    /** The figures the checks saw, over every run they are added to. */
    struct Figures
    {
        int schedules = 0;
        int highestRateToSilentHost = 0;        // datagrams in a second, after 10 s of silence
        juce::uint32 longestSilentGapMs = 0;    // between datagrams to a silent host
        juce::uint32 longestFlagMs = 0;         // a lost command's flag, up
        juce::uint32 longestDisagreementMs = 0; // the screen apart from the host, after a clean network
        int mostMovesIn30s = 0;                 // with every listed address silent
        // How often each check judged something.
        enum Check
        {
            noDeadEnd,
            silentHost,
            flagKeptByRepeat,
            commandsFlagged,
            screenAgrees,
            connectedAnswers,
            pinCard,
            moves,
            hostFollowed,
            checkCount
        };

        static const char* const checkNames[checkCount];
        std::array<int, checkCount> checked {};

        void add (const Figures& other);
    };

    explicit Stage (const Schedule& schedule, bool keepTrace = false);

    /** Plays the schedule to its end or its first failure. */
    std::optional<Failure> run();

    const Figures& figures() const noexcept { return seen; }
    const std::vector<juce::String>& trace() const noexcept { return lines; }

    static const juce::String strangerAddress;

    /** Checks left out of every run (the command line's --skip, to look past one fault). */
    static std::set<juce::String> skipped;

    /** How long a move to the host's other address may take: its silence before the move, and
        a trial that may go back first. */
    static constexpr juce::uint32 addressMoveAllowanceMs =
        HostAddresses::moveAfterSilentMs + 2 * HostAddresses::trialMs + 2000;

private:
    void perform (const Schedule::Step& step);
    void operatorReacts();
    void deliverToHost (const SimNetwork::Datagram& datagram);
    void deliverToRemote (const SimNetwork::Datagram& datagram);
    void applyListing();
    void disturbed (juce::uint32 forMs = 0);
    void note (const juce::String& line);
    juce::uint32 sinceStart() const { return net.now() - SimNetwork::startMs; }

    // The checks (StageChecks.cpp), after every event.
    void check();
    void fail (const char* name, const juce::String& detail);
    void checkNoDeadEnd();
    void checkSilentHost();
    void checkCommands();
    void checkScreenAgrees();
    void checkConnectedAnswers();
    void checkPinCard();
    void checkHostFollowed();
    void cueStateApplied (int current, int next, bool flaggedBefore);
    void moved (const juce::String& to);
    bool allListedSilent() const;
    bool allListedSilentNow();

    Schedule schedule;
    SimNetwork net;
    SimHost host;
    SimRemote remote;
    bool keepTrace;
    std::vector<juce::String> lines;
    Figures seen;
    std::optional<Failure> failure;

    // The stage's state as the checks need it
    int listedCount = 1;
    bool firstDead = false, firstStillListed = false, nextPinWrong = false, nextCardCancelled = false;
    std::optional<juce::uint32> typingDueMs, reconnectDueMs;
    juce::uint32 allSilentUntilMs = 0, listingChangedMs = 0, cleanSinceMs = 0, lastHeardMs = 0, lastSentMs = 0,
                 inUseAnsweredMs = 0, silentSinceMs = 0;
    std::deque<juce::uint32> sentTimes, moveTimes;
    bool cardWasShown = false;
    int submitPinsSent = 0, recordsHeard = 0;
    std::optional<std::pair<int, int>> lastApplied;
    std::optional<juce::uint32> disagreeingSinceMs, strandedSinceMs, judgedSinceMs;
    bool wasAllSilent = false;
    juce::uint32 connectedMs = 0;

    /** A watched command: pressed at, due at, the cue that confirms it, whether the host got it. */
    struct Watch
    {
        juce::uint32 pressedMs = 0, dueMs = 0;
        int cue = -1;
        bool hostGotIt = false, effectSeen = false, stateChanged = false;
        std::optional<juce::uint32> flaggedSinceMs;
    };

    std::optional<Watch> watch;
};
