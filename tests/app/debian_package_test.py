#!/usr/bin/env python3
"""Makes the Debian package with `make deb`, as a user would, and checks it with Debian's own tools:
lintian has nothing to say, the package holds a stripped program with the files Debian asks for,
its manual pages render cleanly, and a second `make deb` from a copy of the tree at another path
gives the same bytes. Environment: QUORVANE_SOURCE, QUORVANE_VERSION, SOURCE_DATE_EPOCH."""
import datetime
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.environ["QUORVANE_SOURCE"]
VERSION = os.environ["QUORVANE_VERSION"]
APP_ID = "invalid.quorvane.Quorvane"
MESSAGES = ("sql语句为空", "参数为空", "sql语句和参数不匹配。")


def run(*command):
    """The command's output; it must succeed."""
    return subprocess.run(command, check=True, text=True, capture_output=True).stdout


def make_deb(tree):
    """Runs `make deb` in `tree` and returns the package it made."""
    run("make", "--no-print-directory", "-C", tree, "deb")
    architecture = run("dpkg", "--print-architecture").strip()
    return os.path.join(tree, "build-deb", f"quorvane_{VERSION}_{architecture}.deb")


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if "SOURCE_DATE_EPOCH" not in os.environ:
            raise AssertionError("SOURCE_DATE_EPOCH is not set: run this through make test")
        cls.package = make_deb(SOURCE)
        cls.scratch = tempfile.mkdtemp(prefix="quorvane-deb-")
        cls.addClassCleanup(shutil.rmtree, cls.scratch)
        cls.root = os.path.join(cls.scratch, "root")
        run("dpkg-deb", "--extract", cls.package, cls.root)

    def installed(self, path):
        return os.path.join(self.root, "usr", path)

    def test_lintian_has_no_error_or_warning(self):
        result = subprocess.run(["lintian", self.package], text=True, capture_output=True)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]: ", result.stdout)

    def test_brings_qts_wayland_client(self):
        # Without it a Wayland session with no Xwayland cannot show the window at all.
        depends = run("dpkg-deb", "--field", self.package, "Depends")
        self.assertRegex(depends, r"(^|, )qt6-wayland(,|$| )")

    def test_holds_the_stripped_program_and_what_desktops_and_debian_expect(self):
        for path in ("bin/quorvane", f"share/applications/{APP_ID}.desktop",
                     "share/icons/hicolor/32x32/apps/quorvane.png",
                     f"share/metainfo/{APP_ID}.metainfo.xml", "share/doc/quorvane/copyright",
                     "share/doc/quorvane/changelog.gz", "share/man/man1/quorvane.1.gz",
                     "share/man/zh_CN/man1/quorvane.1.gz"):
            self.assertTrue(os.path.isfile(self.installed(path)), path)
        sections = run("readelf", "--wide", "--sections", self.installed("bin/quorvane"))
        self.assertNotRegex(sections, r"\.symtab|\.debug_")

    def test_changelog_entry_is_this_version_of_the_metainfo_release_date(self):
        changelog = os.path.join(self.scratch, "changelog")
        with gzip.open(self.installed("share/doc/quorvane/changelog.gz")) as packed, \
                open(changelog, "wb") as plain:
            plain.write(packed.read())
        parsed = run("dpkg-parsechangelog", "--file", changelog)
        entry = dict(re.findall(r"(?m)^(\w+): (.*)$", parsed))
        date = datetime.datetime.fromtimestamp(int(entry["Timestamp"]), datetime.timezone.utc)
        with open(self.installed(f"share/metainfo/{APP_ID}.metainfo.xml"),
                  encoding="utf-8") as f:
            self.assertIn(f'<release version="{VERSION}" date="{date.date().isoformat()}"/>',
                          f.read())
        self.assertEqual(entry["Version"], VERSION)

    def test_manual_pages_render_without_warnings_and_name_the_messages(self):
        for page in ("man1", "zh_CN/man1"):
            with self.subTest(page=page):
                result = subprocess.run(
                    ["man", "--warnings", "-l", self.installed(f"share/man/{page}/quorvane.1.gz")],
                    env=dict(os.environ, MANWIDTH="80", LANG="C.UTF-8", MANPAGER="cat"),
                    text=True, capture_output=True, check=True)
                self.assertEqual(result.stderr, "")
                for message in MESSAGES:
                    self.assertIn(message, result.stdout)

    def test_made_again_from_a_copy_elsewhere_is_the_same(self):
        copy = os.path.join(self.scratch, "elsewhere", "quorvane")
        # Plain copies take new file times, as a second clone's files do.
        shutil.copytree(SOURCE, copy, copy_function=shutil.copy,
                        ignore=shutil.ignore_patterns("build*", ".git"))
        with open(self.package, "rb") as first, open(make_deb(copy), "rb") as second:
            self.assertTrue(first.read() == second.read(), "the two packages differ")


if __name__ == "__main__":
    unittest.main()
