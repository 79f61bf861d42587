#!/usr/bin/env python3
"""The Debian package `make package` writes, read as dpkg and lintian read it.

    PackageTest.py PACKAGE_DIR BUILD_DIR

PACKAGE_DIR holds the one package scripts/package.sh wrote from BUILD_DIR. Its control data
must name this build's version and architecture and depend on the run-time package of every
library the program links or opens (never a development package); its files must be what
`make install` installs under /usr, plus the documentation Debian asks for; lintian must
report no error or warning."""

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
            self.assertIn(f'exec "{PROGRAM}"', f.read())
        with open(self.unpacked.name + f"/usr/share/applications/{APP_ID}.desktop", encoding="utf-8") as f:
            self.assertIn(f"\nExec=/usr/bin/{NAME}\n", f.read())

    def test_lintian_reports_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--tag-display-limit", "0", self.deb], capture_output=True, text=True)
        print(result.stdout + result.stderr, file=sys.stderr)
        found = [line for line in result.stdout.splitlines() if line.startswith(("E:", "W:"))]
        self.assertEqual(found, [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1] + sys.argv[3:], verbosity=2)
