#!/usr/bin/env python3
"""The Debian package `make package` writes, read as dpkg and lintian read it.

    PackageTest.py PACKAGE_DIR BUILD_DIR

PACKAGE_DIR holds the one package scripts/package.sh wrote from BUILD_DIR. Its control data
must name this build's version and architecture and depend on the run-time package of every
library the program links or opens (never a development package); its files must be what
`make install` installs under /usr, plus the documentation Debian asks for; its copyright file
must name, in Debian's machine-readable format, the licence of the program and of each part it
carries; lintian must report no error or warning."""

import fnmatch
import glob
import os
import re
import subprocess
import sys
import tempfile
import unittest

PACKAGE_DIR, BUILD_DIR = sys.argv[1:3]
NAME = "quentaro-remote"
APP_ID = "com.quentaro.Remote"
PROGRAM = f"/usr/libexec/{NAME}/{NAME}"

# The libraries the program opens itself while running (the web view and the X11 layers),
# by the versioned names a machine without development packages has.
OPENED = ("libwebkit2gtk-4.1.so.0", "libjavascriptcoregtk-4.1.so.0", "libsoup-3.0.so.0", "libgtk-3.so.0",
          "libglib-2.0.so.0", "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1",
          "libXrender.so.1", "libXrandr.so.2")


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=True).stdout


def field(deb, name):
    return run("dpkg-deb", "--field", deb, name).strip()


def alternatives(depends):
    """Each dependency as the set of package names that satisfy it ("a (>= 1) | b" -> {a, b})."""
    return [{re.split(r"[ (:]", choice.strip())[0] for choice in item.split("|")}
            for item in depends.split(",") if item.strip()]


def deb822(text):
    """The paragraphs of a deb822 text, each a dict of field name -> value (a continuation line
    joined on a new line, its leading space gone); an ill-formed line or field fails."""
    paragraphs, fields, name = [], {}, None
    for number, line in enumerate(text.splitlines() + [""], 1):
        if not line.strip():
            if fields:
                paragraphs.append(fields)
            fields, name = {}, None
        elif line[0] in " \t":
            assert name, f"line {number}: a continuation line outside a field"
            fields[name] += "\n" + line[1:]
        else:
            match = re.fullmatch(r"([A-Za-z][A-Za-z0-9-]*):(.*)", line)
            assert match, f"line {number}: no field: {line!r}"
            name = match.group(1)
            assert name not in fields, f"line {number}: {name} twice in a paragraph"
            fields[name] = match.group(2).strip()
    return paragraphs


def owner_of(soname):
    multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").strip()
    lines = run("dpkg-query", "-S", f"*/{multiarch}/{soname}").splitlines()
    return [line.split(":")[0] for line in lines if not line.startswith("diversion")][0]


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        debs = glob.glob(os.path.join(PACKAGE_DIR, "*.deb"))
        assert len(debs) == 1, f"one package expected in {PACKAGE_DIR}: {debs}"
        cls.deb = debs[0]
        cls.unpacked = tempfile.TemporaryDirectory()
        run("dpkg-deb", "-x", cls.deb, cls.unpacked.name)

    @classmethod
    def tearDownClass(cls):
        cls.unpacked.cleanup()

    def test_control_names_this_build(self):
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
            version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.MULTILINE).group(1)

        self.assertEqual(field(self.deb, "Package"), NAME)
        self.assertEqual(field(self.deb, "Version"), version)
        self.assertEqual(field(self.deb, "Architecture"), run("dpkg", "--print-architecture").strip())
        self.assertEqual(os.path.basename(self.deb), f"{NAME}_{version}_{field(self.deb, 'Architecture')}.deb")

    def test_depends_on_the_run_time_package_of_every_library_linked_or_opened(self):
        depends = alternatives(field(self.deb, "Depends"))
        named = set().union(*depends)

        for package in named:
            with self.subTest(package=package):
                self.assertFalse(package.endswith("-dev"), "a development package")

        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]",
                            run("readelf", "-d", self.unpacked.name + PROGRAM))
        self.assertIn("libdns_sd.so.1", needed)  # discovery, through Avahi's compatibility library

        for soname in needed + list(OPENED):
            with self.subTest(library=soname):
                owner = owner_of(soname)
                self.assertTrue(any(owner in choice for choice in depends), f"{owner} not in Depends")

        self.assertIn("avahi-daemon", field(self.deb, "Recommends"))

    def test_contents_are_the_install_under_usr_with_its_documentation(self):
        listing = run("dpkg-deb", "--contents", self.deb).splitlines()
        files = {}
        for line in listing:
            mode, owner, _, _, _, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path.split(" -> ")[0].lstrip(".")] = (mode, owner)

        expected = {
            f"/usr/bin/{NAME}": "-rwxr-xr-x",
            PROGRAM: "-rwxr-xr-x",
            f"/usr/share/applications/{APP_ID}.desktop": "-rw-r--r--",
            f"/usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg": "-rw-r--r--",
            f"/usr/share/doc/{NAME}/copyright": "-rw-r--r--",
            f"/usr/share/doc/{NAME}/changelog.gz": "-rw-r--r--",
            f"/usr/share/man/man1/{NAME}.1.gz": "-rw-r--r--",
        } | {f"/usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png": "-rw-r--r--" for n in (48, 128, 256)}

        self.assertEqual({path: mode for path, (mode, _) in files.items()}, expected)
        self.assertEqual({owner for _, owner in files.values()}, {"root/root"})

        # The launcher and the desktop entry name the installed paths.
        with open(self.unpacked.name + f"/usr/bin/{NAME}", encoding="utf-8") as f:
            self.assertIn(f'program="{PROGRAM}"', f.read())
        with open(self.unpacked.name + f"/usr/share/applications/{APP_ID}.desktop", encoding="utf-8") as f:
            self.assertIn(f"\nExec=/usr/bin/{NAME}\n", f.read())

    def test_copyright_names_the_licence_of_the_program_and_of_each_part_it_carries(self):
        with open(self.unpacked.name + f"/usr/share/doc/{NAME}/copyright", encoding="utf-8") as f:
            header, *paragraphs = deb822(f.read())
        self.assertEqual(header["Format"], "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")

        files = [p for p in paragraphs if "Files" in p]
        licences = {}
        for p in paragraphs:
            if "Files" in p:
                self.assertEqual(set(p) - {"Comment"}, {"Files", "Copyright", "License"}, p)
            else:
                self.assertEqual(set(p) - {"Comment"}, {"License"}, p)
                name, _, text = p["License"].partition("\n")
                self.assertNotIn(name, licences, "two paragraphs for one licence")
                licences[name] = text
        self.assertEqual(files[0]["Files"], "*")

        def matching(path):
            return [p for p in files if any(fnmatch.fnmatchcase(path, f) for f in p["Files"].split())]

        # A file of each part of the program and the licence it is under (the last paragraph
        # that matches it). The JUCE files are checked to exist, so that the table follows JUCE.
        with open(os.path.join(BUILD_DIR, "CMakeCache.txt"), encoding="utf-8") as f:
            juce_dir = re.search(r"^QUENTARO_JUCE_DIR:PATH=(.+)$", f.read(), re.MULTILINE).group(1)
        plex = "fonts-ibm-plex/usr/share/fonts/truetype/ibm-plex"
        carried = (
            ("show/SiteArchive.cpp", "GPL-3+"),
            ("juce/modules/juce_core/text/juce_String.cpp", "AGPL-3"),
            ("juce/modules/juce_gui_extra/native/javascript/index.js", "AGPL-3"),  # in the show page
            ("juce/modules/juce_osc/osc/juce_OSCReceiver.cpp", "AGPL-3"),
            ("juce/modules/juce_graphics/fonts/harfbuzz/hb-ot-layout.cc", "MIT~old"),
            ("juce/modules/juce_graphics/unicode/sheenbidi/Source/SheenBidi.c", "Apache-2.0"),
            (f"{plex}/IBMPlexSansThai-Medium.ttf", "OFL-1.1"),
            (f"{plex}/IBMPlexSansThai-SemiBold.ttf", "OFL-1.1"),
            (f"{plex}/IBMPlexSansThai-Regular.ttf", "OFL-1.1"),  # in the show page
        )
        # Parts of JUCE the program does not compile: no pattern names them but the program's "*"
        # and the whole of a compiled module (whose Android or unit test parts these are).
        not_carried = (
            "juce/modules/juce_audio_processors/format_types/VST3_SDK/base/source/baseiids.cpp",
            "juce/modules/juce_audio_processors/format_types/LV2_SDK/lv2/lv2/log/log.h",
            "juce/modules/juce_audio_devices/native/oboe/src/common/AdpfWrapper.cpp",
            "juce/modules/juce_box2d/box2d/Box2D.h",
            "juce/modules/juce_animation/detail/chromium/cubic_bezier.cc",
            "juce/modules/juce_opengl/opengl/juce_khrplatform.h",
            "juce/modules/juce_graphics/fonts/juce_TypefaceTestData.cpp",
            "juce/examples/Plugins/ARAPluginDemo.h",
        )
        for path, licence in carried:
            with self.subTest(path=path):
                self.assertEqual(matching(path)[-1]["License"].split("\n")[0], licence)
        for path in not_carried:
            with self.subTest(path=path):
                named = [f for p in files for f in p["Files"].split() if fnmatch.fnmatchcase(path, f)]
                self.assertEqual([f for f in named if not re.fullmatch(r"\*|juce/modules/\w+/\*", f)], [])
        for path in [p for p, _ in carried] + list(not_carried):
            if path.startswith("juce/"):
                self.assertTrue(os.path.exists(os.path.join(juce_dir, path[len("juce/"):])), path)

        # Each licence named has one paragraph, and none is there unnamed. A text may refer to a
        # licence file of /usr/share/common-licenses only where the system has it (GPL-3+, not
        # AGPL-3 or OFL-1.1): otherwise the full text must be there.
        named = {n for p in files for n in re.split(r"\s+(?:and|or)\s+", p["License"].split("\n")[0])}
        self.assertEqual(set(licences), named)
        self.assertIn("/usr/share/common-licenses/GPL-3", licences["GPL-3+"])
        full_texts = {"AGPL-3": "13. Remote Network Interaction", "OFL-1.1": "PERMISSION & CONDITIONS"}
        for name, marker in full_texts.items():
            with self.subTest(licence=name):
                self.assertFalse(os.path.exists(f"/usr/share/common-licenses/{name}"))
                self.assertIn(marker, licences[name])
        for name, text in licences.items():
            for path in re.findall(r"/usr/share/common-licenses/[\w.+-]*\w", text):
                with self.subTest(licence=name, refers_to=path):
                    self.assertTrue(os.path.exists(path))

    def test_lintian_reports_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb], capture_output=True, text=True)
        print(result.stdout + result.stderr, file=sys.stderr)
        found = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
