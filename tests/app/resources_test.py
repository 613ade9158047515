#!/usr/bin/env python3
"""Checks what the program ships besides its code: the compiled Windows resources (built here with
the MinGW resource compiler), the desktop entry, and what `cmake --install` puts in place."""
import os
import re
import struct
import subprocess
import tempfile
import unittest

SOURCE = os.environ["QUORVANE_SOURCE"]
BUILD = os.environ["QUORVANE_BUILD"]
RESOURCES = os.path.join(SOURCE, "resources")
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
CHINESE_PRC = 2052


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


class WindowsResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with tempfile.TemporaryDirectory() as folder:
            compiled = os.path.join(folder, "quorvane.res")
            subprocess.run(["x86_64-w64-mingw32-windres", "--preprocessor=cpp", "--input-format=rc",
                            "--output-format=res",
                            "quorvane.rc", compiled], cwd=RESOURCES, check=True)
            with open(compiled, "rb") as f:
                cls.entries = parse_res(f.read())

    def of_type(self, kind):
        return [e for e in self.entries if e[0] == kind]

    def test_one_icon_group_mainicon_with_one_32_by_32_16_colour_image(self):
        [(_, name, language, group)] = self.of_type(RT_GROUP_ICON)
        self.assertEqual((name, language), ("MAINICON", CHINESE_PRC))
        reserved, kind, count = struct.unpack_from("<HHH", group, 0)
        self.assertEqual((reserved, kind, count), (0, 1, 1))
        width, height, colours, _, planes, bits, size, image_id = struct.unpack_from(
            "<BBBBHHIH", group, 6)
        self.assertEqual((width, height, colours, bits), (32, 32, 16, 4))

        [(_, icon_id, icon_language, image)] = self.of_type(RT_ICON)
        self.assertEqual((icon_id, icon_language, len(image)), (image_id, CHINESE_PRC, size))
        header = struct.unpack_from("<IiiHH", image, 0)
        self.assertEqual(header, (40, 32, 64, 1, 4))  # the height counts the transparency mask
        mask = image[40 + 16 * 4 + 32 * 16:]
        self.assertEqual(len(mask), 32 * 4)
        self.assertIn(0xFF, mask)  # some of it is transparent...
        self.assertNotEqual(set(mask), {0xFF})  # ...and some is not

    def test_manifest_is_utf16_and_asks_for_common_controls_6_only(self):
        [(_, name, _, manifest)] = self.of_type(RT_MANIFEST)
        self.assertEqual(name, 1)
        self.assertEqual(manifest[:2], b"\xff\xfe")
        text = manifest.decode("utf-16")
        dependencies = re.findall(r"<dependentAssembly>(.*?)</dependentAssembly>", text, re.S)
        self.assertEqual(len(dependencies), 1)
        for attribute in ('name="Microsoft.Windows.Common-Controls"', 'version="6.0.0.0"',
                          'processorArchitecture="X86"'):
            self.assertIn(attribute, dependencies[0])
        self.assertNotIn("requestedExecutionLevel", text)
        self.assertNotIn("dpiAware", text)

    def test_no_version_information_and_nothing_else(self):
        self.assertEqual(self.of_type(RT_VERSION), [])
        self.assertEqual({e[0] for e in self.entries}, {RT_ICON, RT_GROUP_ICON, RT_MANIFEST})


class LinuxDesktopTest(unittest.TestCase):
    def test_desktop_entry_is_valid(self):
        subprocess.run(["desktop-file-validate", os.path.join(RESOURCES, "quorvane.desktop")],
                       check=True)

    def test_install_puts_program_entry_and_icon_in_place(self):
        with tempfile.TemporaryDirectory() as prefix:
            subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True,
                           stdout=subprocess.DEVNULL)
            for path in ("bin/quorvane", "share/applications/quorvane.desktop",
                         "share/icons/hicolor/32x32/apps/quorvane.png"):
                self.assertTrue(os.path.isfile(os.path.join(prefix, path)), path)


if __name__ == "__main__":
    unittest.main()
