#!/usr/bin/env python3
"""The launcher (app/icon/quentaro-remote.in) around a stand-in program whose every start is
logged and whose end each case chooses: which ends it starts the program again after, how
often, what the program is told, and how a stop asked of the launcher ends both.

    LauncherTest.py LAUNCHER_TEMPLATE"""

import os
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

TEMPLATE = sys.argv[1]

# The stand-in: logs its start (with what the launcher tells it), then ends as $1 says for this
# start. A file per start number lets a case end its first start one way and the next another.
STAND_IN = """#!/bin/sh
log=$(dirname "$0")/starts
echo "restarted=$QUENTARO_RESTARTED launcher=$QUENTARO_LAUNCHER args=$*" >>"$log"
n=$(wc -l <"$log")
how=$(sed -n "${n}p" "$(dirname "$0")/ends" 2>/dev/null)
[ -n "$how" ] || how=$(tail -n 1 "$(dirname "$0")/ends")
case "$how" in
    exit*) exit "${how#exit }" ;;
    signal*) kill -s "${how#signal }" $$ ;;
    wait)
        trap 'echo "got TERM" >>"$(dirname "$0")/events"; exit 0' TERM
        echo ready >>"$(dirname "$0")/events"
        while :; do sleep 0.05; done ;;
esac
"""


class Launcher(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        program = os.path.join(self.folder, "program")
        with open(program, "w") as f:
            f.write(STAND_IN)
        with open(TEMPLATE) as f:
            launcher = f.read().replace("@QUENTARO_PROGRAM@", program)
        self.launcher = os.path.join(self.folder, "quentaro-remote")
        with open(self.launcher, "w") as f:
            f.write(launcher)
        for path in (program, self.launcher):
            os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.folder], check=True)

    def starts(self):
        with open(os.path.join(self.folder, "starts")) as f:
            return f.read().splitlines()

    def run_with_ends(self, ends):
        with open(os.path.join(self.folder, "ends"), "w") as f:
            f.write("\n".join(ends) + "\n")
        return subprocess.run([self.launcher, "--full-screen"], capture_output=True, text=True, timeout=30)

    def test_which_ends_start_the_program_again(self):
        cases = [
            # (how each start ends, the launcher's status, how many starts)
            (["exit 0"], 0, 1),  # a normal quit
            (["exit 2"], 2, 1),  # a command line it cannot follow
            (["exit 1"], 1, 1),  # a failure it reported itself: starting again would not help
            (["signal SEGV", "exit 0"], 0, 2),  # a crash, then a normal quit
            (["signal KILL", "signal ABRT", "exit 0"], 0, 3),
        ]
        for ends, status, count in cases:
            with self.subTest(ends=ends):
                if os.path.exists(os.path.join(self.folder, "starts")):
                    os.remove(os.path.join(self.folder, "starts"))
                result = self.run_with_ends(ends)
                self.assertEqual(result.returncode, status, result.stderr)
                starts = self.starts()
                self.assertEqual(len(starts), count, starts)
                # The arguments every time; the count of restarts, so the program resumes rather
                # than obeying the first start's options again; the launcher's own full path.
                for number, start in enumerate(starts):
                    self.assertEqual(start, f"restarted={number} launcher={self.launcher} args=--full-screen")

    def test_a_program_that_cannot_stay_up_is_left_down_after_five_restarts_in_a_minute(self):
        result = self.run_with_ends(["signal KILL"])
        self.assertEqual(result.returncode, 128 + signal.SIGKILL)
        self.assertEqual(len(self.starts()), 6)
        self.assertIn("5 restarts within a minute, not starting it again", result.stderr)

    def test_a_stop_asked_of_the_launcher_goes_to_the_program_and_ends_both(self):
        for asked in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=asked.name):
                for name in ("starts", "events"):
                    if os.path.exists(os.path.join(self.folder, name)):
                        os.remove(os.path.join(self.folder, name))
                with open(os.path.join(self.folder, "ends"), "w") as f:
                    f.write("wait\n")
                launcher = subprocess.Popen([self.launcher], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                self.assertTrue(self.eventually(lambda: self.events() == ["ready"]), "the program runs")
                launcher.send_signal(asked)
                self.assertEqual(launcher.wait(timeout=10), 0, "the program's own status")
                self.assertEqual(self.events(), ["ready", "got TERM"])
                self.assertEqual(len(self.starts()), 1, "started once, not again")

    def events(self):
        path = os.path.join(self.folder, "events")
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()

    @staticmethod
    def eventually(condition, seconds=10):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.02)
        return condition()


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
