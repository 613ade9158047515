#!/usr/bin/env python3
"""Plants a look-alike of every DLL that quorvane.exe loads beside it, as a browser may save such
files into the Downloads folder the program runs from, and uses the program as a person would: it
starts, refuses an empty statement, generates a statement, copies it and closes. The look-alikes
are preferred to Wine's own DLLs, as Windows prefers a file in the program's folder; each leaves a
marker when it runs. None may run, and the program must work as before.
The DLLs come from a plain run of the same sequence, as Wine's loader reports them. Left out are
those that Wine's own DLLs delay-load: Wine resolves such loads with no search path, ignoring the
process's default DLL directories, which Windows applies to them. Runs inside the Wine session.
Arguments: the desktop test, quorvane.exe and the look-alike DLL."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from windows_executable_test import KNOWN_DLLS

# The sequence: the desktop test's cases that refuse, and that generate and copy.
SEQUENCE = "--gtest_filter=WindowsDesktop.EnterOnGenerate*:WindowsDesktop.Typed*"
# Loaded from System32 whatever the search order: the core of every process, and what Windows
# maps with its KnownDLLs as their own imports.
ALWAYS_FROM_SYSTEM = {"ntdll.dll", "kernelbase.dll", "win32u.dll", "ucrtbase.dll"}
MARKER = "planted-dll-ran"


def windows_path(path):
    return subprocess.run(["winepath", "-w", path], check=True, text=True,
                          capture_output=True).stdout.strip()


def dll_name(path):
    return path.replace("\\\\", "\\").rsplit("\\", 1)[-1].lower()


def run_sequence(program, overrides=""):
    """Runs the sequence on `program`; returns whether it passed, the DLLs the program loaded and
    those that Wine's own DLLs delay-loaded in it, by lower-case name, and the sequence's output."""
    # A look-alike that ran makes the program fail: no debugger is to wait for someone then.
    environment = dict(os.environ, WINEDEBUG="+pid,+loaddll,+module",
                       WINEDLLOVERRIDES=";".join(filter(None, [
                           os.environ.get("WINEDLLOVERRIDES"), "winedbg.exe=d", overrides])))
    result = subprocess.run(["wine", DESKTOP_TEST, windows_path(program), SEQUENCE],
                            env=environment, text=True, capture_output=True, errors="replace",
                            timeout=600)
    loads = re.findall(r'(?m)^([0-9a-f]+):[0-9a-f]+:trace:loaddll:build_module Loaded L"([^"]+)"',
                       result.stderr)
    processes = {process for process, path in loads
                 if dll_name(path) == os.path.basename(program).lower()}
    dlls = {dll_name(path) for process, path in loads if process in processes}
    wine_delay_loaded = re.findall(
        r'(?m)^([0-9a-f]+):[0-9a-f]+:trace:module:LdrResolveDelayLoadedAPI .*\n'
        r'\1:[0-9a-f]+:trace:module:load_dll looking for L"([^"]+)" in \(null\)', result.stderr)
    by_wine = {dll_name(path) for process, path in wine_delay_loaded if process in processes}
    return (result.returncode == 0, {dll for dll in dlls if dll.endswith(".dll")}, by_wine,
            result.stdout)


class PlantingTest(unittest.TestCase):
    def test_no_dll_planted_beside_the_program_runs_and_the_program_works(self):
        with tempfile.TemporaryDirectory(prefix="quorvane-downloads-",
                                         dir=os.path.dirname(PROGRAM)) as downloads:
            program = shutil.copy(PROGRAM, downloads)
            passed, loaded, by_wine, output = run_sequence(program)
            self.assertTrue(passed, output)
            planted = sorted(loaded - KNOWN_DLLS - ALWAYS_FROM_SYSTEM - by_wine)
            print(f"\nLoaded: {', '.join(sorted(loaded))}\nPlanted: {', '.join(planted)}\n"
                  f"Left out, delay-loaded by Wine's own DLLs: {', '.join(sorted(by_wine))}",
                  file=sys.stderr)
            self.assertTrue(planted)

            for dll in planted:
                shutil.copy(LOOK_ALIKE, os.path.join(downloads, dll))
            names = ",".join(dll[:-len(".dll")] for dll in planted)
            passed, _, _, output = run_sequence(program, f"{names}=n,b")
            self.assertFalse(os.path.exists(os.path.join(downloads, MARKER)),
                             "a planted DLL ran")
            self.assertTrue(passed, output)


if __name__ == "__main__":
    DESKTOP_TEST, PROGRAM, LOOK_ALIKE = (os.path.abspath(path) for path in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
