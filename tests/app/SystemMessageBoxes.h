#pragma once

#include <windows.h>

#include <functional>
#include <string>

// The first visible system message box (a dialog of the standard class) that `wanted` accepts,
// once one shows; null if none does within 20 seconds.
HWND WaitForSystemMessageBox(const std::function<bool(HWND)>& wanted);

// The text of a window, or of a message box's static control holding its message.
std::wstring WindowText(HWND window);
std::wstring MessageBoxText(HWND box);
