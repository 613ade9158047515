// A DLL whose loading changes every register that a call may change, as loading a real DLL may,
// and whose functions give back each of their arguments, weighted by its place: one that arrives
// changed shows in the result.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, void*) {
  asm volatile(R"(
    mov $-1, %%rcx
    mov $-1, %%rdx
    mov $-1, %%r8
    mov $-1, %%r9
    pcmpeqd %%xmm0, %%xmm0
    pcmpeqd %%xmm1, %%xmm1
    pcmpeqd %%xmm2, %%xmm2
    pcmpeqd %%xmm3, %%xmm3
    pcmpeqd %%xmm4, %%xmm4
    pcmpeqd %%xmm5, %%xmm5
  )" ::
                   : "rcx", "rdx", "r8", "r9", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5");
  return TRUE;
}

extern "C" __declspec(dllexport) double QuorvaneWeighDoubles(double a, double b, double c,
                                                             double d) {
  return a + 10 * b + 100 * c + 1000 * d;
}

extern "C" __declspec(dllexport) long long QuorvaneWeighIntegers(long long a, long long b,
                                                                 long long c, long long d) {
  return a + 10 * b + 100 * c + 1000 * d;
}
