// The ANSI code page, Windows-1252. Bytes 00-7F and A0-FF are the Unicode
// characters of the same value; 80-9F hold 27 characters from elsewhere and
// five unassigned bytes, which map to the C1 controls of the same value.
#include <cstring>

#include "PlatformSurface.h"

namespace {

constexpr WCHAR windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

WCHAR byteToUnit(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? windows1252High[byte - 0x80] : static_cast<WCHAR>(byte);
}

// The byte for a unit, or -1 when the code page has no such character.
int unitToByte(WCHAR unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return unit;
    for (int i = 0; i < 32; ++i) {
        if (windows1252High[i] == unit) return 0x80 + i;
    }
    return -1;
}

bool isAnsiCodePage(UINT codePage)
{
    return codePage == CP_ACP || codePage == 1252;
}

// Checks shared by both directions; the source length with -1 resolved, or
// -1 after setting the error.
template <typename Source>
int checkedSourceLength(UINT codePage, DWORD flags, const Source* source, int sourceLength,
                        const void* target, int targetLength)
{
    if (!isAnsiCodePage(codePage) || source == nullptr || sourceLength == 0 || sourceLength < -1 ||
        targetLength < 0 || (target == nullptr && targetLength > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (flags != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return -1;
    }
    if (sourceLength > 0) return sourceLength;
    int n = 0;
    while (source[n] != 0) ++n;
    return n + 1;  // the NUL is converted too
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR target,
                        int targetUnits)
{
    const int n = checkedSourceLength(codePage, flags, source, sourceBytes, target, targetUnits);
    if (n < 0) return 0;
    if (targetUnits == 0) return n;
    const int fits = n < targetUnits ? n : targetUnits;
    for (int i = 0; i < fits; ++i) target[i] = byteToUnit(static_cast<unsigned char>(source[i]));
    if (fits < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return n;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR target,
                        int targetBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    const int n = checkedSourceLength(codePage, flags, source, sourceUnits, target, targetBytes);
    if (n < 0) return 0;
    const char replacement = defaultChar && *defaultChar ? *defaultChar : '?';
    bool usedDefault = false;
    const bool measuring = targetBytes == 0;
    const int fits = measuring || n < targetBytes ? n : targetBytes;
    for (int i = 0; i < fits; ++i) {
        const int byte = unitToByte(source[i]);
        usedDefault = usedDefault || byte < 0;
        if (!measuring) target[i] = byte < 0 ? replacement : static_cast<char>(byte);
    }
    if (usedDefaultChar) *usedDefaultChar = usedDefault ? TRUE : FALSE;
    if (fits < n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return n;
}
