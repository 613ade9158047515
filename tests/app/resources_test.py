#!/usr/bin/env python3
"""Checks what the program ships besides its code: the compiled Windows resources (built here with
the MinGW resource compiler), the desktop entry and AppStream metainfo, and what `cmake --install`
puts in place."""
import os
import re
import struct
import subprocess
import tempfile
import unittest

from windows_resources import ResourceChecks

SOURCE = os.environ["QUORVANE_SOURCE"]
BUILD = os.environ["QUORVANE_BUILD"]
VERSION = os.environ["QUORVANE_VERSION"]
RESOURCES = os.path.join(SOURCE, "resources")
APP_ID = "invalid.quorvane.Quorvane"
INSTALLED = ("bin/quorvane", f"share/applications/{APP_ID}.desktop",
             "share/icons/hicolor/32x32/apps/quorvane.png", f"share/metainfo/{APP_ID}.metainfo.xml")


def read_id(data, offset):
    """A resource type or name: a number, or a UTF-16 string ending in NUL."""
    (first,) = struct.unpack_from("<H", data, offset)
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def parse_res(data):
    """The entries of a .res file as (type, name, language, bytes)."""
    entries, offset = [], 0
    while offset < len(data):
        size, header_size = struct.unpack_from("<II", data, offset)
        kind, at = read_id(data, offset + 8)
        name, at = read_id(data, at)
        at = (at + 3) & ~3
        _, _, language = struct.unpack_from("<IHH", data, at)
        body = data[offset + header_size:offset + header_size + size]
        if size:
            entries.append((kind, name, language, body))
        offset = (offset + header_size + size + 3) & ~3
    return entries


def compile_resources(is_64_bit):
    """The resource script compiled as the build compiles it for a 64-bit or a 32-bit program."""
    with tempfile.TemporaryDirectory() as folder:
        compiled = os.path.join(folder, "quorvane.res")
        subprocess.run(["x86_64-w64-mingw32-windres", "--preprocessor=cpp", "--input-format=rc",
                        "--output-format=res", f"-DQUORVANE_64_BIT={int(is_64_bit)}",
                        "quorvane.rc", compiled], cwd=RESOURCES, check=True)
        with open(compiled, "rb") as f:
            return parse_res(f.read())


class Resources64BitTest(ResourceChecks, unittest.TestCase):
    ARCHITECTURE = "amd64"

    @classmethod
    def setUpClass(cls):
        cls.entries = compile_resources(is_64_bit=True)


class Resources32BitTest(ResourceChecks, unittest.TestCase):
    ARCHITECTURE = "X86"

    @classmethod
    def setUpClass(cls):
        cls.entries = compile_resources(is_64_bit=False)


def appstream_validate(*arguments):
    """Runs an appstreamcli validation and returns its report, failing on any error or warning."""
    result = subprocess.run(["appstreamcli", *arguments, "--no-net"], text=True,
                            capture_output=True)
    report = result.stdout + result.stderr
    if result.returncode != 0 or re.search(r"(?m)^[EW]: ", report):
        raise AssertionError(report)
    return report


class LinuxDesktopTest(unittest.TestCase):
    def test_desktop_entry_is_valid(self):
        subprocess.run(["desktop-file-validate", os.path.join(RESOURCES, f"{APP_ID}.desktop")],
                       check=True)

    def test_metainfo_is_valid_and_names_this_release(self):
        metainfo = os.path.join(BUILD, "app", f"{APP_ID}.metainfo.xml")
        appstream_validate("validate", metainfo)
        with open(metainfo, encoding="utf-8") as f:
            self.assertRegex(f.read(), rf'<release version="{re.escape(VERSION)}" '
                                       r'date="\d{4}-\d{2}-\d{2}"/>')

    def test_install_puts_program_entry_icon_and_metainfo_where_desktops_find_them(self):
        with tempfile.TemporaryDirectory() as root:
            prefix = os.path.join(root, "usr")
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            for path in INSTALLED:
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)
            # Reads the tree as a software centre does: the metainfo, and the entry it launches.
            report = appstream_validate("validate-tree", root)
            self.assertIn(APP_ID, report)


if __name__ == "__main__":
    unittest.main()
