// The standard handles, the console test and the program's command line.
#pragma once

#include "Win32Base.h"

constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

// File handles over descriptors 0, 1 and 2 (input readable, the others
// writable), the same handle each time; null when the descriptor is closed.
HANDLE GetStdHandle(DWORD which);
// TRUE for a handle on a terminal, which is what a console is here. Console
// modes are not modelled: the mode read is 0.
BOOL GetConsoleMode(HANDLE handle, DWORD* mode);

// The program's arguments as one line, each quoted so that
// CommandLineToArgvW gives it back unchanged.
LPWSTR GetCommandLineW();
// Splits a command line by the Windows rules: blanks (space, TAB) separate
// arguments outside double quotes; 2n backslashes before a quote give n and
// the quote opens or closes a quoted part; 2n+1 give n and a literal quote;
// other backslashes are literal. The first argument is the program's name,
// taken up to the next blank, or between quotes with no escapes; an empty
// line gives the program's path alone. One block, freed with LocalFree.
LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count);
