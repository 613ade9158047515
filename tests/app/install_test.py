#!/usr/bin/env python3
"""Configures, builds and installs the program as packagers do who pass absolute install
directories (GNUInstallDirs allows them, and some distributions always pass them): configuring
and building write nothing there, and a staged install puts every file under them.
Environment: QUORVANE_SOURCE."""
import os
import subprocess
import tempfile
import unittest

SOURCE = os.environ["QUORVANE_SOURCE"]


class AbsoluteInstallDirectoriesTest(unittest.TestCase):
    def test_configure_and_build_write_nothing_there_and_install_stages_everything(self):
        with tempfile.TemporaryDirectory(prefix="quorvane-install-") as scratch:
            build = os.path.join(scratch, "build")
            # Directories that do not exist: anything written there at configure time shows.
            mandir = os.path.join(scratch, "system", "man")
            datadir = os.path.join(scratch, "system", "share")
            subprocess.run(["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                            "-DCMAKE_BUILD_TYPE=Release", "-DBUILD_TESTING=OFF",
                            "-DCMAKE_INSTALL_PREFIX=/usr", f"-DCMAKE_INSTALL_MANDIR={mandir}",
                            f"-DCMAKE_INSTALL_DATADIR={datadir}"],
                           check=True, stdout=subprocess.DEVNULL)
            subprocess.run(["cmake", "--build", build], check=True, stdout=subprocess.DEVNULL)
            self.assertFalse(os.path.exists(os.path.join(scratch, "system")))

            stage = os.path.join(scratch, "stage")
            subprocess.run(["cmake", "--install", build], check=True, stdout=subprocess.DEVNULL,
                           env=dict(os.environ, DESTDIR=stage))
            for path in ("/usr/bin/quorvane", f"{mandir}/man1/quorvane.1.gz",
                         f"{mandir}/zh_CN/man1/quorvane.1.gz",
                         f"{datadir}/doc/quorvane/changelog.gz",
                         f"{datadir}/doc/quorvane/copyright",
                         f"{datadir}/applications/invalid.quorvane.Quorvane.desktop",
                         f"{datadir}/metainfo/invalid.quorvane.Quorvane.metainfo.xml",
                         f"{datadir}/icons/hicolor/32x32/apps/quorvane.png"):
                self.assertTrue(os.path.isfile(stage + path), path)


if __name__ == "__main__":
    unittest.main()
