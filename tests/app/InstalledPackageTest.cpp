// The program as a show laptop gets it: the package installed into a private root and started
// in a mount namespace of its own where the library folder has none of the development
// packages' unversioned symlinks (libgtk-3.so, libwebkit2gtk-4.1.so ...): an overlay of the
// folder with a whiteout for each (a bind mount over a symlink would follow it and hide the
// real library). Judged by the screen: the demo's page shows its rows.

#include "support/JourneyFixture.h"

#include <juce_core/juce_core.h>

namespace
{
struct LibraryFolder
{
    const char* name;
    bool versionedWebViewNamesHiddenToo; // a machine without WebKitGTK at all, for contrast
};

class InstalledPackage : public Journeys,
                         public testing::WithParamInterface<LibraryFolder>
{
protected:
    void SetUp() override
    {
        const auto packages = juce::File (QUENTARO_PACKAGE_DIR).findChildFiles (juce::File::findFiles, false, "*.deb");
        ASSERT_EQ (packages.size(), 1) << "the package built by the test before this one";

        const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
        root = temp.getNonexistentChildFile ("quentaro-installed", {});
        hidden = temp.getNonexistentChildFile ("quentaro-hidden-names", {});
        ASSERT_TRUE (root.createDirectory() && hidden.createDirectory());

        juce::ChildProcess unpack;
        ASSERT_TRUE (unpack.start (
            juce::StringArray { "/usr/bin/dpkg-deb", "-x", packages[0].getFullPathName(), root.getFullPathName() }));
        ASSERT_TRUE (unpack.waitForProcessToFinish (60000));
        ASSERT_EQ (unpack.getExitCode(), 0u);

        Journeys::SetUp();
    }

    juce::StringArray programCommand() override
    {
        // Each step execs the next, so the process the fixture started is the program's.
        static constexpr const char* script = R"(
set -e
lib=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
mount -t tmpfs none "$2"
for f in "$lib"/lib*.so; do
    if [ -L "$f" ]; then mknod "$2/${f##*/}" c 0 0; fi
done
if [ "$3" = 1 ]; then
    for f in "$lib"/libwebkit2gtk-4.1.so* "$lib"/libjavascriptcoregtk-4.1.so*; do
        [ -e "$2/${f##*/}" ] || mknod "$2/${f##*/}" c 0 0
    done
fi
mount -t overlay overlay -o lowerdir="$2:$lib" "$lib"
exec "$1/usr/libexec/quentaro-remote/quentaro-remote"
)";

        return { "/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", script, "sh",
            root.getFullPathName(), hidden.getFullPathName(), GetParam().versionedWebViewNamesHiddenToo ? "1" : "0" };
    }

    /** The page's area as the web view's fallback paints it when it has no engine: all white. */
    bool pageIsBlankWhite()
    {
        auto image = shot (showLayout.webView);
        return countPixels (image, [] (juce::Colour c) { return c == juce::Colours::white; })
            > image.getWidth() * image.getHeight() * 95 / 100;
    }

    void TearDown() override
    {
        Journeys::TearDown();
        root.deleteRecursively();
        hidden.deleteRecursively();
    }

    /** A library folder's entry as the program's own mount namespace shows it. */
    juce::File seenByProgram (const juce::String& library) const
    {
        return juce::File ("/proc/" + juce::String (program->getPid()) + "/root/usr/lib/" + multiarch())
            .getChildFile (library);
    }

    static juce::String multiarch()
    {
        juce::ChildProcess ask;
        return ask.start (juce::StringArray { "/usr/bin/dpkg-architecture", "-qDEB_HOST_MULTIARCH" })
            ? ask.readAllProcessOutput().trim()
            : juce::String();
    }

    juce::File root, hidden;
};

TEST_P (InstalledPackage, TheDemosPageShowsItsRowsWithOnlyTheRunTimeLibraries)
{
    // The library folder as the program sees it: the versioned names only.
    EXPECT_FALSE (seenByProgram ("libgtk-3.so").exists());
    EXPECT_FALSE (seenByProgram ("libwebkit2gtk-4.1.so").exists());
    EXPECT_TRUE (seenByProgram ("libgtk-3.so.0").exists());
    EXPECT_TRUE (juce::File ("/usr/lib/" + multiarch()).getChildFile ("libgtk-3.so").exists()) << "this machine's";

    ASSERT_TRUE (clickAt (connectPanelArea.getPosition() + connectLayout.demo.getCentre()));

    if (GetParam().versionedWebViewNamesHiddenToo)
    {
        EXPECT_TRUE (eventually ([&] { return pageIsBlankWhite(); }, 10s)) << "no engine: the page stays white";
        EXPECT_FALSE (pageShowsCueCells());
        EXPECT_TRUE (program->isRunning());
    }
    else
    {
        EXPECT_TRUE (eventually ([&] { return pageShowsCueCells(); }, 15s)) << "the demo's rows with its cues";
    }

    saveScreenshot (juce::String ("installed-package-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P (LibraryFolders, InstalledPackage,
    testing::Values (LibraryFolder { "runTimeOnly", false }, LibraryFolder { "noWebKitAtAll", true }),
    [] (const testing::TestParamInfo<LibraryFolder>& param) { return std::string (param.param.name); });
} // namespace
