#pragma once

// From now on every DLL this process loads by name comes from System32 alone: never from the
// program's folder, where a browser may have saved a look-alike beside it, nor from the current
// directory. Windows only; the first thing the program does.
void LoadDllsFromSystem32Only();
