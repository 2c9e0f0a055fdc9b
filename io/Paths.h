// Paths (UTF-8 in a DString) to the Win32 file functions, the path string
// operations and the naming of the library's temporary files.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "text/DString.h"
#include "text/DWideString.h"

// In the name of every temporary file the library makes.
inline constexpr char tempFilePrefix[] = "~~OstrelTemp";
inline constexpr char tempFileExtension[] = ".tmp";

// The file-system operations, with the wide functions and long-path forms on
// the NT family, the ANSI ones otherwise. Results are those of the Win32 call.
HANDLE createFileLong(const char* path, DWORD desiredAccess, DWORD shareMode,
                      SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                      DWORD flagsAndAttributes, HANDLE templateFile);
DWORD getAttributesLong(const char* path);
bool setAttributesLong(const char* path, DWORD attributes);
bool deleteFileLong(const char* path);
// Sets the file's last-access time back; every failure is silent.
void restoreLastAccessTime(const char* path, const FILETIME& lastAccess);

// Whether the wide functions are used; asked once per process.
bool usesWideFileFunctions();
// The UTF-16 form handed to the wide functions: "\\?\" (or "\\?\UNC\" for
// a UNC path) in front from 255 units on.
void widePathForm(const char* path, DWideString& out);
// The form handed to the ANSI functions: the ANSI code page, "$" for what it
// cannot hold.
void ansiPathForm(const char* path, DString& out);

void addPathComponent(DString& path, const char* component);
// The extension without its dot; empty when there is none.
void getExtension(const DString& path, DString& out);
// Replaces or adds the extension (one leading dot of it is ignored).
void setExtension(DString& path, const char* extension);
// The system's temporary folder, joined with name when there is one.
void makeTempPath(DString& path, const char* name);

// The stamp that makes temporary-file names unique:
// (time mod 100000) * 100000 + (processor clock mod 100000).
std::int64_t tempNameStamp();
// Replaces the stamp's source (null restores the clock), so that tests can
// make names collide.
void setTempNameStampSource(std::int64_t (*source)());
