#!/usr/bin/env python3
"""Reads the built quorvane.exe back, as Windows will: its resources, its subsystem, its exploit
mitigations, its load configuration and checksum, and the DLLs it needs, which must all come with
every 64-bit Windows 10 and 11 (Qt and the compiler's runtimes are linked in): those its import
table names, which Windows loads before any of its code runs, are only kernel32, msvcrt and the
synchronization API set; the others are delay-loaded. The path of the executable is the first
argument."""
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
# What the C runtime's start-up needs: KnownDLLs whose own imports are KnownDLLs too, and the API
# set of the critical sections that start-up and the delay-load helper use, which Windows resolves
# through its schema, never by searching for a file.
STARTUP_DLLS = {"kernel32.dll", "msvcrt.dll", "api-ms-win-core-synch-l1-2-0.dll"}
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
RVA_BASED = 1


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

    def test_imports_only_what_start_up_needs(self):
        imported = {entry.dll.decode().lower()
                    for entry in self.executable.DIRECTORY_ENTRY_IMPORT}
        print(f"\nImported: {', '.join(sorted(imported))}", file=sys.stderr)
        self.assertEqual(imported, STARTUP_DLLS)

    def test_delay_loads_only_dlls_of_windows_itself_through_a_well_formed_table(self):
        directory = self.executable.OPTIONAL_HEADER.DATA_DIRECTORY[
            pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT"]]
        entries = self.executable.DIRECTORY_ENTRY_DELAY_IMPORT
        delay_loaded = {entry.dll.decode().lower() for entry in entries}
        searched = sorted(delay_loaded - KNOWN_DLLS)
        print(f"\nDelay-loaded: {', '.join(sorted(delay_loaded))}\n"
              f"of which not KnownDLLs: {', '.join(searched)}", file=sys.stderr)
        self.assertLessEqual(delay_loaded, SYSTEM_DLLS)
        self.assertEqual(len(delay_loaded), len(entries))
        self.assertEqual(directory.Size, 32 * (len(entries) + 1))  # and one of zeros
        image_size = self.executable.OPTIONAL_HEADER.SizeOfImage
        for entry in entries:
            descriptor = entry.struct
            self.assertEqual(descriptor.grAttrs, RVA_BASED, entry.dll)
            for field in ("szName", "phmod", "pIAT", "pINT"):
                self.assertTrue(0 < getattr(descriptor, field) < image_size, (entry.dll, field))
            self.assertTrue(entry.imports, entry.dll)
        end = self.executable.get_data(directory.VirtualAddress + 32 * len(entries), 32)
        self.assertEqual(end, bytes(32))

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
