// Loading libraries. The layer knows one system library by name: "query.dll",
// the indexing library, whose "LoadIFilter" is Win32Filter.h's.
#pragma once

#include <cstdint>

#include "Win32Base.h"

typedef struct ModuleRecord* HMODULE;
typedef std::intptr_t (*FARPROC)();

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Names compare without regard to ASCII case. A name holding a '/' is the
// path of a shared library, loaded as it is; anything else is
// ERROR_MOD_NOT_FOUND. While OSV_TEST_NO_QUERY_DLL is set (non-empty),
// "query.dll" is missing too, as on a machine without the indexing library.
HMODULE LoadLibraryA(LPCSTR name);
HMODULE LoadLibraryW(LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
BOOL FreeLibrary(HMODULE module);
// The path of the running program (module null) as UTF-16; other modules
// are not known here (ERROR_INVALID_HANDLE). The length without the NUL; a
// path that does not fit is cut to size - 1 units and a NUL (Windows versions
// differ in that last unit), and the result is size with
// ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_PIN = 0x1;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;
// Only the form that keeps the library holding an address loaded for the
// rest of the process: both flags above, the name being that address. The
// module answered is the running program's (null).
BOOL GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module);
