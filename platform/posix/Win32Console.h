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

// Console control events and the handlers that take them.
constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;
constexpr DWORD CTRL_CLOSE_EVENT = 2;
constexpr DWORD CTRL_SHUTDOWN_EVENT = 6;

// The calling convention of system callbacks; the only one there is here.
#define WINAPI

// TRUE: the event is handled, the handlers added before are not asked.
typedef BOOL (*PHANDLER_ROUTINE)(DWORD ctrlType);

// Adds the handler (add TRUE) or removes it (FALSE). Events come from
// signals: SIGINT is CTRL_C_EVENT, SIGQUIT CTRL_BREAK_EVENT, SIGHUP
// CTRL_CLOSE_EVENT and SIGTERM CTRL_SHUTDOWN_EVENT. Handlers are asked from
// the last added to the first; when none handles the event, the signal's
// default action ends the program, as Windows ends a process that no handler
// keeps. Unlike Windows, which starts a thread for them, handlers run in the
// signal's context on whichever thread took it: they may only do what is
// safe there (set an atomic flag). At most 8 handlers; a null handler is
// refused with ERROR_INVALID_PARAMETER.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);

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
