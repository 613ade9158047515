#!/usr/bin/env python3
"""Reads the built quorvane.exe back, as Windows will: its resources, its subsystem, its exploit
mitigations, its load configuration and checksum, and the DLLs it needs, which must all come with
every 64-bit Windows 10 and 11 (Qt and the compiler's runtimes are linked in). The path of the
executable is the first argument."""
import sys
import unittest

import pefile

from windows_resources import ResourceChecks

# Part of every Windows 10 and 11: the DLLs of Windows 7, and the API sets and shcore.dll that
# Windows 8 and 8.1 added.
SYSTEM_DLLS = {
    "advapi32.dll", "authz.dll", "comdlg32.dll", "d3d11.dll", "d3d9.dll", "dwmapi.dll",
    "dwrite.dll", "dxgi.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "msvcrt.dll",
    "netapi32.dll", "ole32.dll", "oleaut32.dll", "shell32.dll", "shlwapi.dll", "user32.dll",
    "userenv.dll", "uxtheme.dll", "version.dll", "winmm.dll", "ws2_32.dll", "wtsapi32.dll",
    "api-ms-win-core-synch-l1-2-0.dll", "api-ms-win-core-winrt-l1-1-0.dll",
    "api-ms-win-core-winrt-string-l1-1-0.dll", "shcore.dll",
}
# Windows 10's KnownDLLs: always loaded from System32, whatever the search order.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll",
    "gdi32.dll", "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll",
    "rpcrt4.dll", "sechost.dll", "setupapi.dll", "shcore.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "wldap32.dll", "ws2_32.dll",
}
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


def resource_entries(executable):
    """The resources as (type, name, language, bytes)."""
    entries = []
    for kind in executable.DIRECTORY_ENTRY_RESOURCE.entries:
        for name in kind.directory.entries:
            for language in name.directory.entries:
                data = language.data.struct
                entries.append((kind.id if kind.name is None else str(kind.name),
                                name.id if name.name is None else str(name.name),
                                language.id,
                                executable.get_data(data.OffsetToData, data.Size)))
    return entries


class ExecutableTest(ResourceChecks, unittest.TestCase):
    ARCHITECTURE = "amd64"

    @classmethod
    def setUpClass(cls):
        cls.executable = pefile.PE(PATH)
        cls.entries = resource_entries(cls.executable)

    def test_64_bit_program_without_a_console_window(self):
        self.assertEqual(self.executable.FILE_HEADER.Machine,
                         pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(self.executable.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_loads_at_a_random_address_and_runs_no_data(self):
        flags = self.executable.OPTIONAL_HEADER.DllCharacteristics
        for name in ("DYNAMIC_BASE", "HIGH_ENTROPY_VA", "NX_COMPAT"):
            flag = pefile.DLL_CHARACTERISTICS[f"IMAGE_DLLCHARACTERISTICS_{name}"]
            self.assertTrue(flags & flag, name)
        # Without its relocations, Windows cannot move the program however the flags read.
        self.assertTrue(self.executable.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]].Size)

    def test_needs_no_dll_beyond_those_of_windows_itself(self):
        imported = {entry.dll.decode().lower()
                    for entry in self.executable.DIRECTORY_ENTRY_IMPORT}
        self.assertTrue(imported)
        self.assertLessEqual(imported, SYSTEM_DLLS)
        # Windows would search for these by name: a new one in the log is a new one to think of.
        searched = sorted(name for name in imported - KNOWN_DLLS if not name.startswith("api-ms-"))
        print(f"\nImported DLLs that are not KnownDLLs: {', '.join(searched)}", file=sys.stderr)

    def test_load_configuration_has_imports_resolved_from_system32_and_nothing_else(self):
        directory = self.executable.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG"]]
        self.assertTrue(directory.VirtualAddress)
        config = self.executable.DIRECTORY_ENTRY_LOAD_CONFIG.struct
        print(f"\n{config}", file=sys.stderr)
        self.assertEqual(config.Size, directory.Size)
        # pefile still calls DependentLoadFlags by its old name.
        self.assertEqual(config.get_field_relative_offset("Reserved1"), 0x4E)
        fields_set = {names[0]: getattr(config, names[0])
                      for names in config.__keys__ if getattr(config, names[0])}
        self.assertEqual(fields_set,
                         {"Size": directory.Size, "Reserved1": LOAD_LIBRARY_SEARCH_SYSTEM32})

    def test_checksum_is_that_of_the_file(self):
        self.assertEqual(self.executable.OPTIONAL_HEADER.CheckSum,
                         self.executable.generate_checksum())


if __name__ == "__main__":
    PATH = sys.argv.pop(1)
    unittest.main()
