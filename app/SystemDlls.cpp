/*
 * Sets the process-wide default DLL search path in one Windows call.
 */
#include "SystemDlls.h"

#include <windows.h>

void LoadDllsFromSystem32Only() { SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }
