// Built without the stack protector: the entry point runs before the C runtime has set it up.
#include "SystemDlls.h"

#include <windows.h>

// The C runtime's own entry point for a program with a window.
extern "C" int WinMainCRTStartup();

void LoadDllsFromSystem32Only() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

extern "C" int StartWithDllsFromSystem32Only() {
  LoadDllsFromSystem32Only();
  return WinMainCRTStartup();
}
