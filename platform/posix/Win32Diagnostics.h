// Debugger output, system message texts and the registry reads of the log.
#pragma once

#include "Win32Base.h"

// Debugger output. There is no debugger to talk to: the text goes to
// standard error only while the environment variable OSV_DEBUGGER_STDERR is
// set and not blank, and nowhere otherwise.
void OutputDebugStringA(LPCSTR text);

constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x100;
constexpr DWORD FORMAT_MESSAGE_IGNORE_INSERTS = 0x200;
constexpr DWORD FORMAT_MESSAGE_FROM_SYSTEM = 0x1000;

// The system's text for the error codes the library's platform layer
// produces; 0 for other codes. Only the allocate-buffer form is provided.
DWORD FormatMessageA(DWORD flags, const void* source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, void* arguments);
HLOCAL LocalFree(HLOCAL memory);

// The registry. Linux has none: every key reads as missing.
typedef struct RegistryKey* HKEY;
typedef DWORD REGSAM;
extern const HKEY HKEY_CURRENT_USER;
constexpr REGSAM KEY_READ = 0x20019;
constexpr DWORD REG_DWORD = 4;

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD* reserved, DWORD* type, unsigned char* data,
                      DWORD* dataSize);
LONG RegCloseKey(HKEY key);
