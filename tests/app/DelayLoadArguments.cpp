// The first call into a delay-loaded DLL, the one that loads it, must get its arguments intact:
// "oleaut32" calls a function of Windows with two doubles; "doubles" and "integers" call a DLL
// whose loading changes every register a call may change, with four arguments of each kind, in
// all the registers that carry them.
#include <windows.h>

#include <oleauto.h>

#include <cmath>
#include <cstdio>
#include <string_view>

extern "C" __declspec(dllimport) double QuorvaneWeighDoubles(double, double, double, double);
extern "C" __declspec(dllimport) long long QuorvaneWeighIntegers(long long, long long, long long,
                                                                 long long);

int main(int argc, char** argv) {
  const std::string_view call = argc == 2 ? argv[1] : "";
  if (call == "oleaut32") {
    double power = 0;
    VarR8Pow(2.0, 0.5, &power);
    std::printf("VarR8Pow(2, 0.5) = %.17g\n", power);
    return std::abs(power - std::sqrt(2.0)) < 1e-15 ? 0 : 1;
  }
  // The test's DLL lies beside the program, which the program's entry point no longer searches.
  SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (call == "doubles") {
    const double weighed = QuorvaneWeighDoubles(1, 2, 3, 4);
    std::printf("QuorvaneWeighDoubles(1, 2, 3, 4) = %g\n", weighed);
    return weighed == 4321 ? 0 : 1;
  }
  if (call == "integers") {
    const long long weighed = QuorvaneWeighIntegers(1, 2, 3, 4);
    std::printf("QuorvaneWeighIntegers(1, 2, 3, 4) = %lld\n", weighed);
    return weighed == 4321 ? 0 : 1;
  }
  return 2;
}
