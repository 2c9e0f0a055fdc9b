// Names of result codes and texts of Win32 error codes, for the debug log.
#pragma once

#include <cstdint>

#include "platform/Platform.h"
#include "text/DString.h"

// Sets out to the code's name, "(0x", its hexadecimal and ")".
void hresultText(std::int32_t code, DString& out);

// Logs label, "returned" and the code's text (with extra after a blank).
void logHResult(std::int32_t code, const char* label, const char* extra);

// Replaces s by the system's text for a Win32 error code (-1: the calling
// thread's last error), trimmed, then appends " (" code ")". Code 0 leaves
// s unchanged.
void appendSystemErrorText(DString& s, std::int64_t code);
