// Starts the real quorvane.exe as a Windows user would and uses its windows through the Win32 API:
// finds each by its process, reads its title and client area, clicks, types and presses keys,
// reads the message boxes it shows and the text it copies, and closes it as the Close button does.
// The program's path is the first argument.
#include "SystemMessageBoxes.h"

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

std::wstring programPath;

class Program {
 public:
  explicit Program(const std::wstring& arguments = L"") {
    std::wstring commandLine = L"\"" + programPath + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(programPath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0,
                        nullptr, nullptr, &startup, &process_)) {
      ADD_FAILURE() << "cannot start " << GetLastError();
    }
  }
  ~Program() {
    if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(process_.hProcess, 1);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The visible top-level window of this process, once it has shown one.
  HWND WaitForWindow() const {
    for (int attempt = 0; attempt < 400; ++attempt) {
      Search search{process_.dwProcessId, nullptr};
      EnumWindows(&Program::Visit, reinterpret_cast<LPARAM>(&search));
      if (search.found != nullptr) return search.found;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
  }

  // Closes `window` as its Close button does and returns the exit status.
  DWORD Close(HWND window) const {
    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (WaitForSingleObject(process_.hProcess, 20'000) != WAIT_OBJECT_0) return STILL_ACTIVE;
    DWORD status = STILL_ACTIVE;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

  // The names of the DLLs the process has loaded, in lower case.
  std::set<std::wstring> LoadedDlls() const {
    std::vector<HMODULE> modules(1024);
    DWORD bytes = 0;
    EnumProcessModules(process_.hProcess, modules.data(),
                       static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &bytes);
    modules.resize(std::min<std::size_t>(bytes / sizeof(HMODULE), modules.size()));
    std::set<std::wstring> dlls;
    for (const HMODULE module : modules) {
      wchar_t name[MAX_PATH] = {};
      GetModuleBaseNameW(process_.hProcess, module, name, MAX_PATH);
      CharLowerW(name);
      dlls.insert(name);
    }
    return dlls;
  }

 private:
  struct Search {
    DWORD processId;
    HWND found;
  };
  static BOOL CALLBACK Visit(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
    search->found = window;
    return FALSE;
  }

  PROCESS_INFORMATION process_{};
};

// A key pressed and released while `window` has the keyboard.
void PressKey(HWND window, WPARAM key) {
  const LPARAM scanCode = MapVirtualKeyW(static_cast<UINT>(key), MAPVK_VK_TO_VSC) << 16;
  PostMessageW(window, WM_KEYDOWN, key, scanCode | 1);
  PostMessageW(window, WM_KEYUP, key, scanCode | 1 | (1 << 30) | (LPARAM{1} << 31));
}

// The system's message box that `owner` shows, once it shows.
HWND WaitForMessageBox(HWND owner) {
  return WaitForSystemMessageBox([owner](HWND box) { return GetWindow(box, GW_OWNER) == owner; });
}

// Text typed as a keyboard would, one character at a time: Qt takes each WM_CHAR as input.
void Type(HWND window, std::wstring_view text) {
  for (const wchar_t unit : text) PostMessageW(window, WM_CHAR, unit, 1);
}

// A click of the left button at a point of the window's client area.
void Click(HWND window, POINT at) {
  const LPARAM position = MAKELPARAM(at.x, at.y);
  PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, position);
  PostMessageW(window, WM_LBUTTONUP, 0, position);
}

// Ctrl and a letter key through the system's input, as a real keyboard sends them: Qt reads whether
// Ctrl is down from there, so posted messages would not do.
void PressCtrlWith(WORD letter) {
  INPUT keys[4] = {};
  const WORD order[4] = {VK_CONTROL, letter, letter, VK_CONTROL};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = order[i];
    keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(4, keys, sizeof(INPUT));
}

// The clipboard's text, or nothing.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT); data != nullptr) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data)); units != nullptr) {
      text = units;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void EmptyTheClipboard() {
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }
}

bool WaitUntilGone(HWND window) {
  for (int attempt = 0; attempt < 400 && IsWindow(window); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return !IsWindow(window);
}

// What a user sees of a main window: its title, its client area, a fixed frame with a title bar,
// the system menu and the Close button alone, and a taskbar button, which Windows gives a visible
// window that has no owner and is no tool window. (Wine answers no other process about a window's
// icon or system menu: ui_test reads those in the program's own.)
void ExpectMainWindow(HWND window) {
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(WindowText(window), L"Quorvane程序");
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right - client.left, 508);
  EXPECT_EQ(client.bottom - client.top, 536);
  EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE),
            WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU);
  EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE), WS_EX_WINDOWEDGE);
}

TEST(WindowsDesktop, WindowShowsWithItsTitleAndSizeAndClosingItEndsWithStatus0) {
  const Program program;
  const HWND window = program.WaitForWindow();
  ExpectMainWindow(window);
  EXPECT_EQ(program.Close(window), 0u);
}

// Qt probes the GPU through Direct3D before it creates certain windows, which took most of the
// start-up; the window, drawn without OpenGL, needs none of it.
TEST(WindowsDesktop, WindowShowsWithoutLoadingDirect3D) {
  const Program program;
  const HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  const std::set<std::wstring> dlls = program.LoadedDlls();
  EXPECT_TRUE(dlls.contains(L"user32.dll"));  // the list is read at all
  EXPECT_FALSE(dlls.contains(L"d3d9.dll"));
  EXPECT_EQ(program.Close(window), 0u);
}

TEST(WindowsDesktop, ArgumentsChangeNothing) {
  const Program program(L"-geometry 200x100+0+0 -style fusion -reverse --unknown file.sql");
  const HWND window = program.WaitForWindow();
  ExpectMainWindow(window);
  EXPECT_EQ(program.Close(window), 0u);
}

TEST(WindowsDesktop, TwoCopiesRunSideBySide) {
  const Program first;
  const Program second;
  const std::vector<HWND> windows = {first.WaitForWindow(), second.WaitForWindow()};
  for (const HWND window : windows) ExpectMainWindow(window);
  EXPECT_NE(windows[0], windows[1]);
  EXPECT_EQ(first.Close(windows[0]), 0u);
  EXPECT_EQ(second.Close(windows[1]), 0u);
}

TEST(WindowsDesktop, EnterOnGenerateWithEmptyBoxesShowsTheSystemBoxAndEnterDismissesIt) {
  const Program program;
  const HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);

  PressKey(window, VK_RETURN);  // the focus starts on 生成SQL
  const HWND box = WaitForMessageBox(window);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(WindowText(box), L"提示");
  EXPECT_EQ(MessageBoxText(box), L"sql语句为空");
  EXPECT_FALSE(IsWindowEnabled(window));

  PressKey(box, VK_RETURN);
  EXPECT_TRUE(WaitUntilGone(box));
  EXPECT_TRUE(IsWindowEnabled(window));
  EXPECT_EQ(program.Close(window), 0u);
}

// Points inside the three boxes and on 生成SQL, in client coordinates: the page control stands at
// (8, 8) and its tab takes less than 30 pixels; each box starts 64 pixels into the page.
constexpr POINT kSqlBox{280, 110};
constexpr POINT kValuesBox{280, 230};
constexpr POINT kResultBox{280, 360};
constexpr POINT kGenerate{357, 516};

TEST(WindowsDesktop, TypedStatementAndValuesGenerateTheStatementWhichCopiesToTheClipboard) {
  const Program program;
  const HWND window = program.WaitForWindow();
  ASSERT_NE(window, nullptr);
  EmptyTheClipboard();

  Click(window, kSqlBox);
  Type(window, L"名称 = ? and a = ?");
  Click(window, kValuesBox);
  Type(window, L" O'Brien , 1 ");
  Click(window, kGenerate);
  Click(window, kResultBox);

  const std::wstring expected = L"名称 = 'O''Brien' and a = '1'";
  std::wstring copied;
  for (int attempt = 0; attempt < 100 && copied != expected; ++attempt) {
    SetForegroundWindow(window);
    PressCtrlWith('A');
    PressCtrlWith('C');
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    copied = ClipboardText();
  }
  EXPECT_EQ(copied, expected);
  EXPECT_EQ(program.Close(window), 0u);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: windows_desktop_test PATH-TO-QUORVANE.EXE\n");
    return 2;
  }
  programPath = argv[1];
  return RUN_ALL_TESTS();
}
