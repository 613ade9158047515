// A look-alike of one of Windows' DLLs, PLANTED_DLL, lies beside this test, as one that a browser
// saved may lie beside the program in a Downloads folder. Each case starts this test again as a
// child process (a loaded DLL stays loaded), which loads that name as Windows' own DLLs or an input
// method may, with or without the program's start-up call, and tells by its exit status where the
// DLL came from.
#include "SystemDlls.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

enum LoadedFrom : DWORD { System32 = 10, ProgramFolder, Elsewhere, Nowhere };

constexpr wchar_t kAfterStartUp[] = L"--after-start-up";
constexpr wchar_t kWithoutStartUp[] = L"--without-start-up";

std::filesystem::path ModulePath(HMODULE module) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(module, path, MAX_PATH);
  return path;
}

// Left by the planted DLL when it runs.
std::filesystem::path Marker() { return ModulePath(nullptr).parent_path() / L"planted-dll-ran"; }

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// In the child process.
LoadedFrom LoadPlantedName() {
  const HMODULE module = LoadLibraryW(PLANTED_DLL);
  if (module == nullptr) return Nowhere;
  const std::filesystem::path path = ModulePath(module);
  std::printf("%ls loaded from %ls\n", PLANTED_DLL, path.c_str());
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  if (SameFolder(path.parent_path(), system)) return System32;
  if (SameFolder(path.parent_path(), ModulePath(nullptr).parent_path())) return ProgramFolder;
  return Elsewhere;
}

DWORD RunChild(std::wstring_view mode) {
  const std::filesystem::path self = ModulePath(nullptr);
  std::wstring commandLine = L"\"" + self.native() + L"\" " + std::wstring(mode);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::fflush(stdout);
  if (!CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return GetLastError();
  }
  DWORD status = STILL_ACTIVE;
  if (WaitForSingleObject(process.hProcess, 60'000) == WAIT_OBJECT_0) {
    GetExitCodeProcess(process.hProcess, &status);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

TEST(DllSearch, AfterStartUpANameLoadsFromSystem32AndThePlantedDllNeverRuns) {
  std::filesystem::remove(Marker());
  EXPECT_EQ(RunChild(kAfterStartUp), System32);
  EXPECT_FALSE(std::filesystem::exists(Marker()));
}

// Without the call the planted DLL wins, so the case above would catch its loss.
TEST(DllSearch, WithoutStartUpThePlantedDllLoadsAndRuns) {
  std::filesystem::remove(Marker());
  EXPECT_EQ(RunChild(kWithoutStartUp), ProgramFolder);
  EXPECT_TRUE(std::filesystem::exists(Marker()));
  std::filesystem::remove(Marker());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring_view(argv[1]) == kAfterStartUp) {
    LoadDllsFromSystem32Only();
    return LoadPlantedName();
  }
  if (argc == 2 && std::wstring_view(argv[1]) == kWithoutStartUp) return LoadPlantedName();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
