#!/usr/bin/env python3
"""Reads the built Linux program back and checks that it is hardened as Debian builds its packages:
a position-independent executable, its relocations read-only after start-up with every symbol bound
then (full RELRO), and its own code under the stack protector. The path is the first argument."""
import re
import subprocess
import sys
import unittest


def readelf(*options):
    return subprocess.run(["readelf", "--wide", *options, PATH], check=True, text=True,
                          capture_output=True).stdout


class HardeningTest(unittest.TestCase):
    def test_position_independent_executable(self):
        self.assertRegex(readelf("--file-header"), r"Type:\s+DYN \(Position-Independent")

    def test_full_relro(self):
        self.assertRegex(readelf("--program-headers"), r"(?m)^\s*GNU_RELRO\s")
        dynamic = readelf("--dynamic")
        self.assertTrue(re.search(r"\(FLAGS\)\s.*\bBIND_NOW\b", dynamic)
                        or re.search(r"\(FLAGS_1\)\s.*\bNOW\b", dynamic), dynamic)

    def test_stack_protector(self):
        self.assertRegex(readelf("--dyn-syms"), r"\b__stack_chk_fail\b")


if __name__ == "__main__":
    PATH = sys.argv.pop(1)
    unittest.main()
