// What the link puts around mingw-w64's delay-load helper, which loads a delay-loaded DLL and finds
// the function at the first call to it.
#include <windows.h>

#include <delayimp.h>

#include <cstring>
#include <string>

// dlltool's thunks keep the integer argument registers across the helper but not the vector ones,
// which loading a DLL overwrites: a float or double argument of the first call would be lost. The
// link sends the thunks' calls here (--wrap) to keep xmm0-xmm5 around the real helper: the
// registers in which x64's conventions pass float, double and 128-bit vector arguments. 0x88
// bytes: six registers, the helper's shadow space, and 8 to align the stack to 16 for the call.
asm(R"(
  .text
  .globl __wrap___delayLoadHelper2
  .def __wrap___delayLoadHelper2; .scl 2; .type 32; .endef
  .seh_proc __wrap___delayLoadHelper2
__wrap___delayLoadHelper2:
  subq $0x88, %rsp
  .seh_stackalloc 0x88
  .seh_endprologue
  movaps %xmm0, 0x20(%rsp)
  movaps %xmm1, 0x30(%rsp)
  movaps %xmm2, 0x40(%rsp)
  movaps %xmm3, 0x50(%rsp)
  movaps %xmm4, 0x60(%rsp)
  movaps %xmm5, 0x70(%rsp)
  call __real___delayLoadHelper2
  movaps 0x20(%rsp), %xmm0
  movaps 0x30(%rsp), %xmm1
  movaps 0x40(%rsp), %xmm2
  movaps 0x50(%rsp), %xmm3
  movaps 0x60(%rsp), %xmm4
  movaps 0x70(%rsp), %xmm5
  addq $0x88, %rsp
  ret
  .seh_endproc
)");

namespace {

// Names in an import table are ASCII.
std::wstring Widened(const char* name) { return std::wstring(name, name + strlen(name)); }

std::wstring FailureReport(unsigned notification, const DelayLoadInfo& failure) {
  const std::wstring dll = Widened(failure.szDll);
  if (notification == dliFailLoadLib) {
    return L"Windows could not load " + dll + L" (error " + std::to_wstring(failure.dwLastError) +
           L"), which this program needs.";
  }
  const std::wstring function = failure.dlp.fImportByName
                                    ? Widened(failure.dlp.szProcName)
                                    : L"#" + std::to_wstring(failure.dlp.dwOrdinal);
  return dll + L" has no function " + function + L", which this program needs.";
}

DWORD WINAPI ShowReport(void* report) {
  using MessageBoxFunction = int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT);
  const auto messageBox = reinterpret_cast<MessageBoxFunction>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "MessageBoxW")));
  messageBox(nullptr, static_cast<const wchar_t*>(report), nullptr, MB_ICONERROR);
  return 0;
}

// Reports a DLL or function that cannot be loaded and ends the program, which the helper would
// otherwise end with an exception and no word. The box is user32's, loaded now from System32 if
// the program has not loaded it yet, and shown from a thread of its own, so that the failed call's
// thread, perhaps inside a window procedure, handles no more messages. Where user32 itself is what
// failed, kernel32's box, which Windows shows without user32. The program ends at once, with the
// status Windows' loader gives a program whose imports fail: the failed call left its caller half
// done, and no code of the program may run after it.
FARPROC WINAPI ReportDelayLoadFailure(unsigned notification, DelayLoadInfo* failure) noexcept {
  std::wstring report;
  try {
    report = FailureReport(notification, *failure);
  } catch (...) {  // out of memory, itself a cause of failing loads: a report without names
    report.clear();
  }
  const wchar_t* text =
      report.empty() ? L"Windows could not load a DLL this program needs." : report.c_str();
  if (GetModuleHandleW(L"user32.dll") == nullptr &&
      LoadLibraryExW(L"user32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32) == nullptr) {
    FatalAppExitW(0, text);
  } else if (const HANDLE thread =
                 CreateThread(nullptr, 0, ShowReport, const_cast<wchar_t*>(text), 0, nullptr)) {
    WaitForSingleObject(thread, INFINITE);
  } else {
    ShowReport(const_cast<wchar_t*>(text));
  }
  TerminateProcess(GetCurrentProcess(), notification == dliFailLoadLib
                                            ? STATUS_DLL_NOT_FOUND
                                            : STATUS_ENTRYPOINT_NOT_FOUND);
  return nullptr;
}

}  // namespace

constinit PfnDliHook __pfnDliFailureHook2 = ReportDelayLoadFailure;
