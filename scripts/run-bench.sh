#!/usr/bin/env bash
# Prints the benchmark figures (never pass/fail). They bind the program's real ports and open
# windows, so they run inside a private network namespace with only loopback and a mount
# namespace of their own with their own X display, like the tests; the discovery figures run
# beside a private avahi-daemon (scripts/with-avahi.sh).
#
#   scripts/run-bench.sh BUILD_DIR
#
# Shorter runs: QUENTARO_BENCH_COUNT (protocol messages), QUENTARO_BENCH_COMMANDS,
# QUENTARO_BENCH_UPDATES, QUENTARO_BENCH_REFRESH_SECONDS, QUENTARO_BENCH_IDLE_SECONDS (60),
# QUENTARO_BENCH_STATE_SECONDS (20, each state of the running program),
# QUENTARO_BENCH_STARTS, QUENTARO_BENCH_DISCOVERIES, QUENTARO_BENCH_RENDERS (page, Chromium);
# QUENTARO_BENCH_ONLY="operator-idle stage-share network-change lossy-network fifty-phones ..."
# runs only the named measurements. The soaks the suite shortens run their full length here
# (QUENTARO_FULL_SOAK=1).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)

if [ "${QUENTARO_BENCH_NETNS:-}" != 1 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        exec unshare --net --mount --propagation private --fork \
            env QUENTARO_BENCH_NETNS=1 QUENTARO_BENCH_ROOT=1 "$0" "$build"
    else
        exec unshare --user --map-root-user --net --mount --propagation private --fork \
            env QUENTARO_BENCH_NETNS=1 "$0" "$build"
    fi
fi

ip link set lo up

. "$(dirname "$0")/private-display.sh"

# QUENTARO_BENCH_ONLY="operator-idle idle ...": only these of the program's measurements.
only=${QUENTARO_BENCH_ONLY:-}
program_bench="$build/bench/quentaro-bench-program"

if [ -z "$only" ]; then
    "$build/bench/quentaro-bench-protocol"

    echo
    echo "Show page render, headless Chromium:"
    QUENTARO_SITE_DIR="$build/site" npm --prefix "$root/web" run --silent bench
fi

for measure in ${only:-command screen refresh idle operator-idle pedal-flood stage-share startup}; do
    [ "$measure" = network-change ] || [ "$measure" = lossy-network ] || [ "$measure" = fifty-phones ] && continue
    echo
    "$program_bench" "$measure"
done

echo
# avahi-daemon needs the machine's own root (see scripts/with-avahi.sh).
if [ -n "$only" ]; then
    :
elif [ "${QUENTARO_BENCH_ROOT:-}" = 1 ]; then
    "$root/scripts/with-avahi.sh" "$program_bench" discovery
else
    echo "Discovery: not measured (the private avahi-daemon needs the machine's root)"
fi

# The stage network's journeys (two machines on one link, a DNS-SD daemon) print how long the
# running program took to follow each change; QUENTARO_BENCH_ONLY="network-change" runs them alone.
if [ -z "$only" ] || [[ " $only " == *" network-change "* ]]; then
    echo
    if [ "${QUENTARO_BENCH_ROOT:-}" = 1 ]; then
        echo "Network changes under the running program (seconds from each change; goal: Connected within 5 s"
        echo "after an own address or a discovered host changes, 2 s after a link comes back):"
        QUENTARO_AVAHI_PEER_NETNS=1 "$root/scripts/with-avahi.sh" "$build/tests/test_stage_network" --gtest_brief=1 \
            | grep '^\[ stage' || true
    else
        echo "Network changes: not measured (the private avahi-daemon needs the machine's root)"
    fi
fi

# A lossy network (a share of the datagrams dropped each way between the program and the host,
# nftables in the host's namespace): how often the header says "No reply" of a stopped host that
# is there, and how many of the commands the host missed were flagged, at 0 % (the reference), 5 %
# and 20 %; QUENTARO_BENCH_ONLY="lossy-network" runs them alone.
if [ -z "$only" ] || [[ " $only " == *" lossy-network "* ]]; then
    echo
    if [ "${QUENTARO_BENCH_ROOT:-}" = 1 ]; then
        echo "A lossy network (goals: \"No reply\" of a stopped host under 1 % of the time, every command the"
        echo "host missed flagged; the reference is the same at 0 %):"
        for percent in 0 5 20; do
            QUENTARO_FULL_SOAK=1 QUENTARO_LOSS_PERCENT=$percent QUENTARO_AVAHI_PEER_NETNS=1 "$root/scripts/with-avahi.sh" \
                "$build/tests/test_lossy_network" --gtest_brief=1 \
                --gtest_filter='LossyNetwork.EveryCommand*:LossyNetwork.AStopped*' | grep '^\[ lossy' || true
        done
    else
        echo "A lossy network: not measured (the private network namespaces need the machine's root)"
    fi
fi

# The shared stage view's server with fifty phones for a minute, one of them never reading (the
# suite runs twenty seconds of it); QUENTARO_BENCH_ONLY="fifty-phones" runs it alone.
if [ -z "$only" ] || [[ " $only " == *" fifty-phones "* ]]; then
    echo
    echo "Fifty phones on the shared stage view for a minute, one never reading (goals: a reading phone"
    echo "at most 4 states behind, resident memory flat after the first 10 s):"
    QUENTARO_FULL_SOAK=1 "$root/scripts/test-world.sh" "$build/tests/test_share" --gtest_brief=1 \
        --gtest_filter='StageShareServer.FiftyPhones*' | grep '^states published' || true
fi
