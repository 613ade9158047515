// The first call into a delay-loaded DLL, the one that loads it, with floating-point arguments in
// the first two vector registers: they must arrive intact.
#include <windows.h>

#include <oleauto.h>

#include <cmath>
#include <cstdio>

int main() {
  double power = 0;
  VarR8Pow(2.0, 0.5, &power);
  std::printf("VarR8Pow(2, 0.5) = %.17g\n", power);
  return std::abs(power - std::sqrt(2.0)) < 1e-15 ? 0 : 1;
}
