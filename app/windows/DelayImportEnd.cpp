// The descriptor of zeros that ends the program's table of delay-loaded DLLs. The delay-import
// libraries put their descriptors, side by side, in section .text$2; the linker sorts .text$3 right
// after them. The step after the link checks that it lies there.
// Aligned to 16, as the descriptors are: GCC would align a 32-byte constant to 32, leaving a gap
// after them whenever the code before them puts their end at an odd multiple of 16.
#include <windows.h>

extern "C" alignas(16) constinit const IMAGE_DELAYLOAD_DESCRIPTOR quorvane_delay_import_end
    __attribute__((section(".text$3"), used)) = {};
