// Calls a function that user32 lacks (argument "function") or a function of a DLL that Windows
// lacks ("library"), both delay-loaded through libraries made for them: as a program with a window
// would once it has loaded user32, or ("library before user32") before it ever has. It must
// report the failure and end, never return from main.
#include <windows.h>

#include <string_view>

extern "C" __declspec(dllimport) void WINAPI QuorvaneAbsentFunction();
extern "C" __declspec(dllimport) void WINAPI QuorvaneAbsentLibraryFunction();

int main(int argc, char** argv) {
  const std::string_view call = argc == 2 ? argv[1] : "";
  if (call != "library before user32") GetDesktopWindow();
  if (call == "function") {
    QuorvaneAbsentFunction();
  } else {
    QuorvaneAbsentLibraryFunction();
  }
  return 0;
}
