// The package as a freshly installed Debian 12 machine gets it: `apt-get install` of the .deb
// into a minimal root (debootstrap minbase) that has nothing but what the package's Depends
// line brings, then the program started there against the test display with --demo. Judged
// by the screen: the demo's page shows its rows. A Depends line that misses a library the
// program links or opens fails here, where the build machine's development packages hide it.
//
// scripts/minimal-root.sh (run by make test before the tests) makes the root once per machine
// and downloads the packages into its APT cache; the test itself installs with --no-download
// in a network namespace of its own. Where the root could not be made, the test skips with
// the reason the script left beside it.

#include "support/JourneyFixture.h"

#include <juce_core/juce_core.h>

#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
class MinimalRoot : public Journeys
{
protected:
    // The fixture's own SetUp waits for the connect screen, which --demo never shows; and the
    // install before the program starts takes longer than the fixture allows a start.
    void SetUp() override
    {
        ASSERT_TRUE (screen.isOpen()) << "the test command provides a display";

        const juce::File link (QUENTARO_MINIMAL_ROOT_LINK);

        if (! link.isSymbolicLink())
            GTEST_SKIP() << "no minimal root for this build: scripts/minimal-root.sh BUILD_DIR makes it";

        cachedRoot = link.getLinkedTarget();
        const auto reason = cachedRoot.getSiblingFile (cachedRoot.getFileName() + ".unavailable");

        if (reason.existsAsFile())
            GTEST_SKIP() << "no minimal root: " << reason.loadFileAsString().trim();

        if (! cachedRoot.isDirectory())
            GTEST_SKIP() << "no minimal root at " << cachedRoot.getFullPathName();

        // Under a user namespace the root's files belong to nobody we are: apt-get cannot install.
        if (! machinesRootUser())
            GTEST_SKIP() << "installing into the minimal root needs the machine's root user";

        const auto packages = juce::File (QUENTARO_PACKAGE_DIR).findChildFiles (juce::File::findFiles, false, "*.deb");
        ASSERT_EQ (packages.size(), 1) << "the package built by the test before this one";
        package = packages[0];

        scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("quentaro-minimal-root", {});
        ASSERT_TRUE (scratch.createDirectory());

        program = std::make_unique<Subprocess> (programCommand());

        juce::StringArray said;
        const auto installed = program->waitForLineContaining ("installed quentaro-remote", 240s, &said);
        ASSERT_TRUE (installed.has_value()) << "apt-get install in the minimal root:\n" << said.joinIntoString ("\n");

        ASSERT_TRUE (eventually (
            [&]
            {
                auto windows = screen.topLevels (program->getPid(), "QUENTARO Remote");
                window = windows.empty() ? 0 : windows.front();
                return window != 0 && screen.rootBounds (window).getWidth() == 1200;
            },
            30s))
            << "the program's window, after " << installed->quoted();
    }

    juce::StringArray programCommand() override
    {
        // Each step execs the next, so the process the fixture started is the program's and its
        // window carries that pid. Everything mounted here lives in the command's own mount
        // namespace and goes with it; its network namespace has nothing but a down loopback, so
        // neither apt-get nor the program can reach any network.
        static constexpr const char* script = R"script(
set -e
lower=$1 scratch=$2 deb=$3
# The test world's temporary folder is not in the root: apt-get and dpkg use the root's /tmp.
unset TMPDIR
display=${DISPLAY#*:}; display=${display%%.*}

# The installed files go to a tmpfs over the cached root, which stays as it was: the next test
# (and the next clone on the machine) starts from the same untouched root.
mount -t tmpfs tmpfs "$scratch"
mkdir "$scratch/upper" "$scratch/work" "$scratch/root"
mount -t overlay overlay -o "lowerdir=$lower,upperdir=$scratch/upper,workdir=$scratch/work" "$scratch/root"
root=$scratch/root

# apt-get --no-download takes a package file named on its command line only from its own
# archives folder; from anywhere else it stops with "Pathname to install is not absolute".
cp "$deb" "$root/var/cache/apt/archives/"

# /proc: apt-get and dpkg read it, and so does the web engine: without it the program starts
# but the page stays blank. A new instance of the filesystem; the pids are the machine's.
# Nothing else of the machine's is mounted: debootstrap made the device nodes the program
# uses (null, zero, urandom ...), and the web engine's shared memory files go to the
# root's own /dev/shm, a folder on the tmpfs above. The engine's bubblewrap sandbox and a
# D-Bus session are not needed: the program does not turn the sandbox on, and the engine
# runs without a session bus.
mount -t proc proc "$root/proc"

if ! chroot "$root" apt-get install -y -q --no-download --no-install-recommends -o Dpkg::Use-Pty=0 \
        "/var/cache/apt/archives/${deb##*/}" >"$scratch/apt.log" 2>&1; then
    echo "apt-get install failed:"
    grep -E '^(E|W|Err):' "$scratch/apt.log" || tail -n 20 "$scratch/apt.log"
    # apt-get does not say which package it lacked: the ones it would still have to download.
    chroot "$root" apt-get install -qq --print-uris --no-install-recommends "/var/cache/apt/archives/${deb##*/}" \
        | while read -r _ file _; do echo "not in the minimal root's APT cache: $file"; done
    exit 1
fi
echo "installed quentaro-remote $(chroot "$root" dpkg-query -W -f '${Version}' quentaro-remote)"

# The test display's socket file and nothing else of /tmp/.X11-unix (the network namespace
# cannot reach the server's abstract socket, so the file is the only way in).
mkdir -p "$root/tmp/.X11-unix"
: >"$root/tmp/.X11-unix/X$display"
mount --bind "/tmp/.X11-unix/X$display" "$root/tmp/.X11-unix/X$display"

# A home and a runtime folder of the root's own, and only the environment a session gives
# (the display without a GPU: the web engine draws in software).
mkdir -p "$root/run/user" && mkdir -m 700 "$root/run/user/0"
exec chroot "$root" /usr/bin/env -i PATH=/usr/bin:/bin DISPLAY=":$display" HOME=/root \
    XDG_RUNTIME_DIR=/run/user/0 WEBKIT_DISABLE_COMPOSITING_MODE=1 \
    /usr/libexec/quentaro-remote/quentaro-remote --demo
)script";

        return { "/usr/bin/unshare", "--mount", "--net", "--propagation", "private", "/bin/sh", "-c", script, "sh",
            cachedRoot.getFullPathName(), scratch.getFullPathName(), package.getFullPathName() };
    }

    void TearDown() override
    {
        // The tmpfs and its overlay end with the program's mount namespace: with its last process.
        Journeys::TearDown();

        if (scratch != juce::File())
            scratch.deleteRecursively();
    }

    /** A process's root folder or namespace as /proc names it ("net:[4026531840]"). */
    static juce::String procLink (pid_t pid, const char* entry)
    {
        char target[4096] {};
        const auto path = "/proc/" + std::to_string (pid) + "/" + entry;
        const auto length = readlink (path.c_str(), target, sizeof (target) - 1);
        return length > 0 ? juce::String::fromUTF8 (target, (int) length) : juce::String();
    }

    /** This process's root user is the machine's: no user namespace maps it ("0 0 4294967295"). */
    static bool machinesRootUser()
    {
        // Files under /proc report no size: read as a stream, not by size.
        std::ifstream map ("/proc/self/uid_map");
        long inside = -1, outside = -1;
        map >> inside >> outside;
        return getuid() == 0 && inside == 0 && outside == 0;
    }

    /** The page's checks where the window is now: it is centred once its size is known. */
    template <typename Check>
    bool atWindow (Check check)
    {
        origin = screen.rootBounds (window).getPosition();
        return check();
    }

    juce::File cachedRoot, scratch, package;
};

TEST_F (MinimalRoot, TheDemosPageShowsItsRowsWithOnlyWhatTheDependsBring)
{
    // The window is the installed program's, inside the root, with no network of the test's.
    EXPECT_EQ (procLink (program->getPid(), "root"), scratch.getChildFile ("root").getFullPathName());
    EXPECT_NE (procLink (program->getPid(), "ns/net"), procLink (getpid(), "ns/net"));

    EXPECT_TRUE (eventually ([&] { return atWindow ([&] { return pageInPlace() && pageDrawn(); }); }, 20s))
        << "the demo's page, drawn";
    EXPECT_TRUE (eventually ([&] { return atWindow ([&] { return pageShowsCueCells(); }); }, 15s))
        << "the demo's rows with its cues";
    EXPECT_TRUE (program->isRunning());

    saveScreenshot ("minimal-root");
}
} // namespace
