// Converters between UTF-16 and UTF-8 over caller-owned ranges. They never
// allocate; on return both cursors point just past what was converted.
// Unpaired surrogates pass through UTF-16 to UTF-8 as three-byte sequences.
#pragma once

#include "platform/Platform.h"

enum ConversionResult {
    conversionOk = 0,     // the whole source was converted
    sourceExhausted = 1,  // the source ends inside a character
    targetExhausted = 2,  // the next character does not fit into the target
    sourceIllegal = 3     // an ill-formed UTF-8 sequence was met
};

ConversionResult convertUtf16ToUtf8(const WCHAR** sourceCursor, const WCHAR* sourceEnd, char** targetCursor,
                                    char* targetEnd);

ConversionResult convertUtf8ToUtf16(const char** sourceCursor, const char* sourceEnd, WCHAR** targetCursor,
                                    WCHAR* targetEnd);
