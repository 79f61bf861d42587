#!/usr/bin/env bash
# Runs the whole test suite, its tests side by side. Each CTest entry runs in a world of its own
# (scripts/test-world.sh, or scripts/with-avahi.sh where it needs a DNS-SD daemon or a second
# machine): its own network namespace, where the ports 9211 and 9212 are its alone and nothing
# reaches the machine's real interfaces, its own X display and its own home.
#
#   scripts/run-tests.sh BUILD_DIR [ctest arguments...]
#
# QUENTARO_TEST_JOBS sets how many run at once (the machine's processors and one more, unless
# set); the longest start first (each entry's COST).
set -euo pipefail

build=$(cd "${1:-build}" && pwd)
shift || true

jobs=${QUENTARO_TEST_JOBS:-$(($(nproc) + 1))}

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
