// Calls, as a program with a window would once it has loaded user32, a function that user32 lacks
// (argument "function") or a function of a DLL that Windows lacks ("library"), both delay-loaded
// through libraries made for them. It must report the failure and end, never return from main.
#include <windows.h>

#include <string_view>

extern "C" __declspec(dllimport) void WINAPI QuorvaneAbsentFunction();
extern "C" __declspec(dllimport) void WINAPI QuorvaneAbsentLibraryFunction();

int main(int argc, char** argv) {
  GetDesktopWindow();
  if (argc == 2 && std::string_view(argv[1]) == "library") {
    QuorvaneAbsentLibraryFunction();
  } else {
    QuorvaneAbsentFunction();
  }
  return 0;
}
