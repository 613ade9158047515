// Start-up of a Windows program next to yardsticks, taking turns: the time from starting it until
// it shows a window, and the DLLs it has loaded by then. Prints medians, the first program's ratio
// to each yardstick, and the DLLs each program had loaded when its window showed. Usage:
// windows_startup_bench PROGRAM YARDSTICK... [--runs N]
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

namespace {

struct Start {
  double milliseconds;
  std::set<std::wstring> dlls;  // lower case
};

// Walks the top-level windows and stops at the first visible one the process owns: returning TRUE
// goes on, FALSE ends the walk. Null means none is showing yet, which Measure takes as a reason to
// ask again.
HWND ShownWindow(DWORD processId) {
  struct Search {
    DWORD processId;
    HWND found;
  } search{processId, nullptr};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto* search = reinterpret_cast<Search*>(context);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
        search->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// `bytes` comes back as the size the whole module list needs, which can exceed the buffer, hence
// the cap at 1024 entries. With 8-byte handles, 480 bytes means 60 modules.
std::set<std::wstring> LoadedDlls(HANDLE process) {
  std::vector<HMODULE> modules(1024);
  DWORD bytes = 0;
  EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                     &bytes);
  modules.resize(std::min<std::size_t>(bytes / sizeof(HMODULE), modules.size()));
  std::set<std::wstring> dlls;
  for (const HMODULE module : modules) {
    wchar_t name[MAX_PATH] = {};
    GetModuleBaseNameW(process, module, name, MAX_PATH);
    std::wstring lower = name;
    CharLowerW(lower.data());
    // The module list also holds the program's own .exe, which this suffix test drops. A name that
    // could not be read stays empty, and the length test keeps the subtraction from wrapping round
    // on it.
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, L".dll") == 0) dlls.insert(lower);
  }
  return dlls;
}

Start Measure(const std::wstring& path) {
  // Quoted so that a path with spaces stays one argument. CreateProcessW may write into the
  // command line, so it needs this modifiable copy.
  std::wstring commandLine = L"\"" + path + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  LARGE_INTEGER frequency, started, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&started);
  if (!CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    std::fwprintf(stderr, L"cannot start %ls\n", path.c_str());
    std::exit(1);
  }
  // The window is polled for, so the measured time includes up to one sleep beyond the moment it
  // showed.
  HWND window = nullptr;
  while ((window = ShownWindow(process.dwProcessId)) == nullptr) Sleep(1);
  QueryPerformanceCounter(&shown);
  // The clock was read before the modules are listed, so listing them adds nothing to the time. At
  // 10,000,000 ticks a second, 2,500,000 ticks give 250 ms.
  Start start{1000.0 * static_cast<double>(shown.QuadPart - started.QuadPart) /
                  static_cast<double>(frequency.QuadPart),
              LoadedDlls(process.hProcess)};
  // Waiting for the exit keeps one program's shutdown from overlapping the next one's start.
  PostMessageW(window, WM_CLOSE, 0, 0);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // Eleven values give the one at index 5, four the mean of those at 1 and 2. An empty list would
  // index out of range; main's check that `runs` is at least 1 rules that out.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The result points into `path`, so it is valid only as long as that string lives unchanged.
const wchar_t* Name(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return path.c_str() + (slash == std::wstring::npos ? 0 : slash + 1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> programs;
  int runs = 11;
  for (int i = 1; i < argc; ++i) {
    if (std::wcscmp(argv[i], L"--runs") == 0 && i + 1 < argc) {
      runs = std::wcstol(argv[++i], nullptr, 10);
    } else {
      programs.emplace_back(argv[i]);
    }
  }
  // A count that is not a number parses as 0 and so ends here too.
  if (programs.size() < 2 || runs < 1) {
    std::fwprintf(stderr, L"usage: windows_startup_bench PROGRAM YARDSTICK... [--runs N]\n");
    return 2;
  }

  std::vector<std::vector<double>> times(programs.size());
  std::vector<std::set<std::wstring>> dlls(programs.size());
  // Each round starts every program once, so a slow spell of the machine falls on all of them
  // rather than on one.
  for (int run = 0; run < runs; ++run) {
    for (std::size_t p = 0; p < programs.size(); ++p) {
      Start start = Measure(programs[p]);
      times[p].push_back(start.milliseconds);
      // Overwritten each round: the DLLs printed are those of the last run, while the times cover
      // all runs.
      dlls[p] = std::move(start.dlls);
    }
  }

  std::vector<double> medians;
  for (std::size_t p = 0; p < programs.size(); ++p) {
    medians.push_back(Median(times[p]));
    std::wprintf(L"%20ls: window shown after %7.1f ms (median of %d), %3zu DLLs loaded\n",
                 Name(programs[p]), medians[p], runs, dlls[p].size());
  }
  // Above 1 the first program is the slower: 300 ms against 200 ms prints 1.50x.
  for (std::size_t p = 1; p < programs.size(); ++p) {
    std::wprintf(L"%ls / %ls: %.2fx\n", Name(programs[0]), Name(programs[p]),
                 medians[0] / medians[p]);
  }
  for (std::size_t p = 0; p < programs.size(); ++p) {
    std::wprintf(L"DLLs %ls had loaded when its window showed:", Name(programs[p]));
    for (const std::wstring& dll : dlls[p]) std::wprintf(L" %ls", dll.c_str());
    std::wprintf(L"\n");
  }
  return 0;
}
