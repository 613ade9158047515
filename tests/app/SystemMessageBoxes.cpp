/*
 * Polls the desktop's top-level windows until the caller's test accepts a visible dialog, whose
 * texts can then be read through its handle.
 */
#include "SystemMessageBoxes.h"

#include <chrono>
#include <thread>

HWND WaitForSystemMessageBox(const std::function<bool(HWND)>& wanted) {
  struct Search {
    const std::function<bool(HWND)>& wanted;
    HWND found;
  } search{wanted, nullptr};
  // Captures nothing, so it converts to the plain callback that EnumWindows takes; its state comes
  // through the LPARAM.
  const auto visit = [](HWND window, LPARAM context) -> BOOL {
    auto* search = reinterpret_cast<Search*>(context);
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    if (!IsWindowVisible(window) || std::wstring(name) != L"#32770" || !search->wanted(window)) {
      return TRUE;
    }
    search->found = window;
    return FALSE;
  };
  for (int attempt = 0; attempt < 400 && search.found == nullptr; ++attempt) {
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    if (search.found == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return search.found;
}

std::wstring WindowText(HWND window) {
  std::wstring text(GetWindowTextLengthW(window), L'\0');
  // The count includes the terminating null, which lands on the string's own: for "OK", size 2, it
  // is 3.
  GetWindowTextW(window, text.data(), static_cast<int>(text.size() + 1));
  return text;
}

std::wstring MessageBoxText(HWND box) { return WindowText(GetDlgItem(box, 0xFFFF)); }
