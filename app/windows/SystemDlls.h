#pragma once

// From now on every DLL this process loads by name comes from System32 alone: never from the
// program's folder, where a browser may have saved a look-alike beside it, nor from the current
// directory.
void LoadDllsFromSystem32Only();

// The program's entry point: restricts the DLL search to System32 before any of the program's code
// or the C runtime's runs, then starts the C runtime, which calls main.
extern "C" int StartWithDllsFromSystem32Only();
