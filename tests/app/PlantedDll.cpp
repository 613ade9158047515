// Stands in for a DLL that someone planted beside a program under the name of one of Windows' own.
// All it does once loaded is leave a file beside itself, so that a test can tell that it ran.
#include <windows.h>

#include <cwchar>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH + 32] = {};
  GetModuleFileNameW(instance, path, MAX_PATH);
  wchar_t* name = std::wcsrchr(path, L'\\');
  std::wcscpy(name != nullptr ? name + 1 : path, L"planted-dll-ran");
  CloseHandle(
      CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return TRUE;
}
