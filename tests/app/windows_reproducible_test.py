#!/usr/bin/env python3
"""Builds the Windows program a second time, from a fresh copy of the source tree at another path
against the same Qt, and checks that the program and its download come out byte for byte the same,
and that the program holds no path of the machine that built it.
Arguments: the source folder, the build folder, its toolchain file, and the built quorvane.exe."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest


def read(path):
    with open(path, "rb") as f:
        return f.read()


def differences(first, second):
    """Where two byte strings differ, for the failure message."""
    offsets = [i for i, (a, b) in enumerate(zip(first, second)) if a != b]
    return f"sizes {len(first)} and {len(second)}; differing offsets {offsets[:20]}"


class ReproducibleBuildTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if "SOURCE_DATE_EPOCH" not in os.environ:
            raise AssertionError("SOURCE_DATE_EPOCH is not set: run this through make test-windows")
        # On the other side of the system's libraries from the first build, by the order of paths:
        # the linker orders some of the program's tables by the paths of the libraries it links.
        cls.again = tempfile.mkdtemp(prefix="quorvane-again-",
                                     dir="/var/tmp" if os.path.abspath(BUILD) < "/usr" else "/tmp")
        cls.addClassCleanup(shutil.rmtree, cls.again)
        source = os.path.join(cls.again, "source")
        build = os.path.join(cls.again, "build")
        # Plain copies take new file times, as a second clone's files do.
        shutil.copytree(SOURCE, source, copy_function=shutil.copy,
                        ignore=shutil.ignore_patterns("build*", ".git"))
        subprocess.run(["cmake", "-S", source, "-B", build, "-G", "Ninja",
                        "-DCMAKE_BUILD_TYPE=Release", f"-DCMAKE_TOOLCHAIN_FILE={TOOLCHAIN}",
                        "-DBUILD_TESTING=OFF"], check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", build, "--target", "download"], check=True,
                       stdout=subprocess.DEVNULL)
        cls.program = read(PROGRAM)
        cls.program_again = read(os.path.join(build, os.path.relpath(PROGRAM, BUILD)))
        cls.build_again = build

    def test_program_built_again_elsewhere_is_the_same(self):
        self.assertTrue(self.program == self.program_again,
                        differences(self.program, self.program_again))

    def test_download_made_again_is_the_same(self):
        with tempfile.TemporaryDirectory() as folder:
            program = shutil.copy(PROGRAM, folder)  # a newer file time
            [download] = [name for name in os.listdir(self.build_again) if name.endswith(".zip")]
            subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "windows-download"),
                            program, os.path.join(folder, download)], check=True)
            for name in (download, "SHA256SUMS"):
                self.assertEqual(read(os.path.join(folder, name)),
                                 read(os.path.join(self.build_again, name)), name)

    def test_program_holds_no_path_of_the_build_machine(self):
        qt = os.path.realpath(os.path.join(os.path.dirname(TOOLCHAIN), "..", "..", ".."))
        for path in (SOURCE, BUILD, qt, os.path.dirname(qt), os.path.expanduser("~"),
                     self.again):
            for encoding in ("utf-8", "utf-16-le"):
                self.assertNotIn(path.encode(encoding), self.program, f"{path} ({encoding})")


if __name__ == "__main__":
    SOURCE, BUILD, TOOLCHAIN, PROGRAM = sys.argv[1:5]
    del sys.argv[1:5]
    unittest.main()
