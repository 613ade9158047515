// Calls FUNCTIONS functions of user32, each of which brings a thunk of 20 bytes into the code that
// the linker puts before the table of delay-loaded DLLs: programs with 1 to 4 of them place that
// table at either multiple of 16 modulo 32. The build checks the table.
#include <windows.h>

int main() {
  const unsigned answers[] = {
    GetDoubleClickTime(),
#if FUNCTIONS > 1
    GetCaretBlinkTime(),
#endif
#if FUNCTIONS > 2
    GetKBCodePage(),
#endif
#if FUNCTIONS > 3
    static_cast<unsigned>(GetMessagePos() | 1),
#endif
  };
  for (const unsigned answer : answers) {
    if (answer == 0) return 1;
  }
  return 0;
}
