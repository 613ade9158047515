// The program's load configuration, which tells Windows 10 (1607) and later to resolve the DLLs
// it imports from System32 alone. Only DependentLoadFlags is set; no security cookie, no SEH or
// CFG tables. GNU ld keeps the structure but does not point the header at it: the step after the
// link, pe-directories, does.
#include <windows.h>

#include <cstddef>

// mingw-w64 still calls DependentLoadFlags by its old name, Reserved1.
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY, Reserved1) ==
              (sizeof(void*) == 8 ? 0x4E : 0x36));

namespace {

constexpr IMAGE_LOAD_CONFIG_DIRECTORY SearchSystem32Only() {
  IMAGE_LOAD_CONFIG_DIRECTORY config{};
  config.Size = sizeof config;
  config.Reserved1 = LOAD_LIBRARY_SEARCH_SYSTEM32;
  return config;
}

}  // namespace

// Windows reads it before any of the program's code runs, so it is filled in at compile time.
extern "C" constinit const IMAGE_LOAD_CONFIG_DIRECTORY _load_config_used = SearchSystem32Only();
