#!/usr/bin/env bash
# Runs one test command in a world of its own, so that CTest can run many side by side:
#
#   - new network, mount and process namespaces: only loopback, where the program's fixed ports
#     (9211, 9212) are this command's alone and nothing reaches the machine's real interfaces;
#     this script is process 1 of the last, so everything the command starts (a simulator, the
#     program, a web engine) ends with it, also when CTest kills it at its timeout;
#   - an X display, a home and a run-time folder of its own (scripts/private-display.sh).
#
# The command finds QUENTARO_TEST_NETNS=1 in its environment; its exit code is ours.
#
#   scripts/test-world.sh COMMAND [ARGUMENTS...]
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }

if [ "${QUENTARO_WORLD_STAGE:-}" != inside ]; then
    namespaces=(--net --mount --pid --mount-proc --propagation private --fork --kill-child)

    if [ "$(id -u)" -eq 0 ]; then
        exec unshare "${namespaces[@]}" env QUENTARO_WORLD_STAGE=inside "$0" "$@"
    else
        exec unshare --user --map-root-user "${namespaces[@]}" env QUENTARO_WORLD_STAGE=inside "$0" "$@"
    fi
fi
unset QUENTARO_WORLD_STAGE

# Only a fresh network namespace has nothing but loopback: never go on anywhere else.
[ "$$" -eq 1 ] || { echo "test-world: not the first process of a new process namespace" >&2; exit 1; }
[ "$(ip -o link show | wc -l)" -eq 1 ] || { echo "test-world: not in a fresh network namespace" >&2; exit 1; }
ip link set lo up
export QUENTARO_TEST_NETNS=1

. "$(dirname "$0")/private-display.sh"

status=0
"$@" || status=$?
exit "$status"
