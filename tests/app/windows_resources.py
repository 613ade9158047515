"""What the Windows resources must hold, checked the same way whether they come from the resource
script compiled on its own or are read back from the built executable."""
import struct
import xml.etree.ElementTree as ElementTree

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
CHINESE_PRC = 2052
ASSEMBLY = "{urn:schemas-microsoft-com:asm.v1}"
NAMESPACES = {"v3": "urn:schemas-microsoft-com:asm.v3",
              "compatibility": "urn:schemas-microsoft-com:compatibility.v1"}
WINDOWS_10_AND_11 = "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"


class ResourceChecks:
    """Mixed into a unittest.TestCase whose `entries` are (type, name, language, bytes) and whose
    ARCHITECTURE is the processor architecture the manifest must name."""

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

    def manifest(self):
        """The manifest's text, checked to be UTF-16 as its declaration says, and its root."""
        [(_, name, _, manifest)] = self.of_type(RT_MANIFEST)
        self.assertEqual(name, 1)
        self.assertEqual(manifest[:2], b"\xff\xfe")
        text = manifest.decode("utf-16")
        self.assertIn("encoding='UTF-16'", text.splitlines()[0])
        return text, ElementTree.fromstring(text.split("?>", 1)[1])

    def test_manifest_asks_for_common_controls_6_of_its_own_architecture(self):
        _, assembly = self.manifest()
        identity = assembly.find(ASSEMBLY + "assemblyIdentity")
        self.assertEqual(identity.get("processorArchitecture"), self.ARCHITECTURE)
        [dependency] = assembly.iter(ASSEMBLY + "dependentAssembly")
        controls = dependency.find(ASSEMBLY + "assemblyIdentity")
        self.assertEqual(
            (controls.get("name"), controls.get("version"), controls.get("processorArchitecture")),
            ("Microsoft.Windows.Common-Controls", "6.0.0.0", self.ARCHITECTURE))

    def test_manifest_runs_as_its_user_on_windows_10_and_11_and_leaves_dpi_to_qt(self):
        text, assembly = self.manifest()
        # Windows reads these elements only where they nest exactly so.
        level = assembly.find("v3:trustInfo/v3:security/v3:requestedPrivileges/"
                              "v3:requestedExecutionLevel", NAMESPACES)
        self.assertEqual((level.get("level"), level.get("uiAccess")), ("asInvoker", "false"))
        systems = assembly.findall("compatibility:compatibility/compatibility:application/"
                                   "compatibility:supportedOS", NAMESPACES)
        self.assertEqual([system.get("Id") for system in systems], [WINDOWS_10_AND_11])
        self.assertNotIn("dpiaware", text.lower())

    def test_no_version_information_and_nothing_else(self):
        self.assertEqual(self.of_type(RT_VERSION), [])
        self.assertEqual({e[0] for e in self.entries}, {RT_ICON, RT_GROUP_ICON, RT_MANIFEST})
