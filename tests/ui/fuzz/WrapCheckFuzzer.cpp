// Holds the wrap mode the window's values box chooses for a long, hard line, and the runs the wrap
// check finds in it, against Qt's own layout of that line: an input that makes them differ stops
// the fuzzer with the line's recipe. Built as the space run fuzzer, it holds whether the box wraps
// a line with runs of spaces against whether Qt's layout of it, wrapping, ever ends.
#include "ValuesBoxWrapCheck.h"

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

ValuesBoxWrapCheck* check = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // No window is shown, so none needs a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "wrap_check_fuzzer";
  static char* argv[] = {name, nullptr};
  // Made after the application, and so gone before it at exit.
  static QApplication application(argc, argv);
  static ValuesBoxWrapCheck valuesBox;
  check = &valuesBox;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
#if defined(QUORVANE_SPACE_RUN_FUZZER)
  const QString disagreement = check->SpaceRunDisagreement(input);
#else
  const QString disagreement = check->Disagreement(input);
#endif
  if (!disagreement.isEmpty()) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(disagreement));
    std::abort();
  }
  return 0;
}
