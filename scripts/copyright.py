#!/usr/bin/env python3
"""Writes the package's copyright file, in Debian's machine-readable copyright format.

    copyright.py JUCE_DIR YEAR >copyright

The package holds one program, and three works are in it: the program's own code (GPL-3+),
the JUCE modules it compiles (AGPL-3, with the third-party code inside those modules) and the
IBM Plex Sans Thai faces it embeds (OFL-1.1). What is said of JUCE and of the fonts, and the
licence texts, are taken from the copyright files of the Debian packages they were fetched
from (JUCE_DIR/debian/copyright, and .deps/fonts-ibm-plex's), so that nothing is restated here
that could drift from them. Of JUCE's paragraphs, only those of the modules the program
compiles are kept: what is not in the program has no place in its copyright file."""

import gzip
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FONTS_DIR = os.path.join(ROOT, ".deps", "fonts-ibm-plex")
FONTS_PATH = "usr/share/fonts/truetype/ibm-plex"
FORMAT = "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"

# The CMake files that name what is compiled into the program: the JUCE modules, and the faces
# embedded (the interface's and the show page's).
JUCE_CMAKE = os.path.join(ROOT, "cmake", "QuentaroJuce.cmake")
FONT_CMAKE = (os.path.join(ROOT, "lookandfeel", "CMakeLists.txt"), os.path.join(ROOT, "cmake", "QuentaroSite.cmake"))

# Parts of compiled modules that a Linux build of the program leaves out, though JUCE's
# copyright file names them: their licences are not the program's.
NOT_COMPILED = (
    "modules/juce_audio_devices/native/oboe/",  # Android's audio, compiled only for Android
    "modules/juce_graphics/fonts/juce_TypefaceTestData.cpp",  # font data of JUCE's own unit tests
)

PROGRAM_LICENCE = """\
License: GPL-3+
 This program is free software: you can redistribute it and/or modify it
 under the terms of the GNU General Public License as published by the Free
 Software Foundation, either version 3 of the License, or (at your option)
 any later version.
 .
 On Debian systems the full text of the GNU General Public License
 version 3 is in /usr/share/common-licenses/GPL-3."""


def paragraphs(path):
    """The paragraphs of a deb822 file, each a dict of field name -> value as written: the rest
    of the field's first line (with its leading space) and its continuation lines."""
    opener = gzip.open if path.endswith(".gz") else open
    with opener(path, "rt", encoding="utf-8") as f:
        lines = f.read().splitlines()
    result, fields, name = [], {}, None
    for line in lines + [""]:
        if not line.strip():
            if fields:
                result.append(fields)
            fields, name = {}, None
        elif line[0] in " \t":
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value
    return result


def render(fields):
    return "\n".join(f"{name}:{value}" for name, value in fields.items())


def listing(items):
    return "".join(f"\n {item}" for item in items)


def licence_names(fields):
    """The licences a Files paragraph's License field names ("AGPL-3 and OFL-1.1" -> both)."""
    return re.split(r"\s+(?:and|or)\s+", fields["License"].split("\n")[0].strip().rstrip(","))


def version(changelog):
    """The package version of a Debian changelog's first entry."""
    opener = gzip.open if changelog.endswith(".gz") else open
    with opener(changelog, "rt", encoding="utf-8") as f:
        return re.match(r"\S+ \(([^)]+)\)", f.readline()).group(1)


def compiled_modules(juce_dir):
    """The JUCE modules the program compiles: those its JUCE library links, and those it
    compiles through a source of its own (declared available by hand)."""
    with open(JUCE_CMAKE, encoding="utf-8") as f:
        text = f.read()
    named = re.findall(r"\bjuce::(juce_\w+)", text) + re.findall(r"\bJUCE_MODULE_AVAILABLE_(juce_\w+)=1", text)
    # juce:: also names interface targets that are no module (flags, system libraries).
    modules = sorted({m for m in named if os.path.isdir(os.path.join(juce_dir, "modules", m))})
    if not modules:
        sys.exit(f"no JUCE modules found in {JUCE_CMAKE}")
    return modules


def embedded_faces():
    names = set()
    for path in FONT_CMAKE:
        with open(path, encoding="utf-8") as f:
            names.update(re.findall(r"IBMPlex[\w-]+\.ttf", f.read()))
    if not names:
        sys.exit(f"no embedded faces named in {', '.join(FONT_CMAKE)}")
    return sorted(names)


def main():
    juce_dir, year = sys.argv[1:3]
    juce = paragraphs(os.path.join(juce_dir, "debian", "copyright"))
    fonts = paragraphs(os.path.join(FONTS_DIR, "usr/share/doc/fonts-ibm-plex/copyright"))
    juce_version = version(os.path.join(juce_dir, "debian", "changelog"))
    fonts_version = version(os.path.join(FONTS_DIR, "usr/share/doc/fonts-ibm-plex/changelog.Debian.gz"))
    modules = compiled_modules(juce_dir)

    out = [{
        "Format": f" {FORMAT}",
        "Upstream-Name": " QUENTARO Remote",
        "Comment": listing([
            "The package holds one program. The JUCE modules named below are compiled",
            "into it and the IBM Plex Sans Thai faces named below embedded in it.",
            "Paths under juce/ are in JUCE's source, as in Debian's source package",
            f"juce {juce_version}; paths under fonts-ibm-plex/ are in Debian's package",
            f"fonts-ibm-plex {fonts_version}; other paths are in the program's source.",
        ]),
    }, {
        "Files": " *",
        "Copyright": f" {year} QUENTARO Remote maintainers",
        "License": " GPL-3+",
    }]

    # JUCE: its "*" paragraph narrowed to the compiled modules, then the third-party code in
    # them (a later paragraph overrides an earlier one for the files both match).
    compiled = tuple(f"modules/{m}/" for m in modules)
    for p in juce[1:]:
        if "Files" not in p:
            continue
        if p["Files"].strip() == "*":
            patterns = [f"modules/{m}/*" for m in modules]
            comment = listing([
                "JUCE 8, compiled into the program, with the program's changes of",
                "scripts/juce-patches/ in its source.",
            ])
        else:
            patterns = [f for f in p["Files"].split() if f.startswith(compiled) and not f.startswith(NOT_COMPILED)]
            comment = None
        if patterns:
            kept = dict(p, Files=listing(f"juce/{f}" for f in patterns))
            if comment:
                kept["Comment"] = comment
            out.append(kept)

    # The fonts: Debian's paragraph for all of them, narrowed to the faces embedded, with the
    # trademark note of its header.
    font_files = next(p for p in fonts if p.get("Files", "").strip() == "*")
    trademarks = fonts[0]["Comment"].split("\n .\n")[0]
    embedded = listing([".", "Embedded in the program, which draws its interface and its show page with them."])
    out.append(dict(font_files,
                    Files=listing(f"fonts-ibm-plex/{FONTS_PATH}/{face}" for face in embedded_faces()),
                    Comment=font_files.get("Comment", "") + "\n ." + trademarks + embedded))

    # One License paragraph for each licence named, in the order first named. The program's own
    # is written here; the others come from JUCE's file, which has the full texts, and then the
    # fonts' (whose OFL-1.1 paragraph only points at a common licence file Debian 12 lacks).
    names = []
    for p in out[1:]:
        names += [n for n in licence_names(p) if n not in names]
    texts = []
    for name in names:
        if name == "GPL-3+":
            texts.append(PROGRAM_LICENCE)
            continue
        p = next((p for p in juce + fonts
                  if "Files" not in p and p.get("License", "").split("\n")[0].strip() == name), None)
        if p is None:
            sys.exit(f"no License paragraph for {name} in JUCE's or the fonts' copyright file")
        texts.append(render(p))

    # A text that refers to a common licence file must find it on the system the package is
    # made for (the one it is made on); where none is, the full text has to be in the file.
    document = "\n\n".join([render(p) for p in out] + texts) + "\n"
    for path in set(re.findall(r"/usr/share/common-licenses/[\w.+-]*\w", document)):
        if not os.path.exists(path):
            sys.exit(f"the copyright file refers to {path}, which this system does not have")
    sys.stdout.write(document)


if __name__ == "__main__":
    main()
