// The ANSI code page, Windows-1252. Bytes 00-7F and A0-FF are the Unicode
// characters of the same value; 80-9F hold 27 characters from elsewhere and
// five unassigned bytes, which map to the C1 controls of the same value.
//
// The other code pages the library reads (property sets name theirs) come
// from the C library's iconv, one character at a time into a table built on
// first use, so that no converter composes characters or keeps state across
// them. Where Windows differs from the C library's tables the tables follow
// Windows: unassigned bytes 80-9F of a single-byte page (and 80 of a
// double-byte one) are the C1 controls of the same value, and Windows-1255
// has U+05BA at CA. The user-defined areas of 936, 949 and 950, which
// Windows maps to private-use characters, have no characters here.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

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

// No code page has a character at U+FFFF: it marks a byte sequence without one.
constexpr WCHAR noCharacter = 0xFFFF;

struct IconvCodePage {
    UINT codePage;
    const char* name;
    bool doubleByte;
};

const IconvCodePage iconvCodePages[] = {
    {874, "CP874", false},   {932, "CP932", true},    {936, "CP936", true},    {949, "CP949", true},
    {950, "CP950", true},    {1250, "CP1250", false}, {1251, "CP1251", false}, {1253, "CP1253", false},
    {1254, "CP1254", false}, {1255, "CP1255", false}, {1256, "CP1256", false}, {1257, "CP1257", false},
    {1258, "CP1258", false},
};
constexpr std::size_t iconvCodePageCount = sizeof iconvCodePages / sizeof iconvCodePages[0];

// The character of every byte, and for a double-byte page of every lead
// byte followed by any byte (at lead * 256 + trail); noCharacter where
// there is none. A lead byte alone has none.
struct CodePageTable {
    std::once_flag built;
    bool available = false;
    WCHAR single[256];
    std::vector<WCHAR> pairs;
};

CodePageTable tables[iconvCodePageCount];

enum class Converted { character, incomplete, none };

// The one UTF-16 unit that exactly these bytes convert to.
Converted convertOne(iconv_t converter, const char* bytes, std::size_t count, WCHAR& unit)
{
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes);
    std::size_t inLeft = count;
    unsigned char out[8];
    char* outAt = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    if (iconv(converter, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1))
        return errno == EINVAL ? Converted::incomplete : Converted::none;
    // Converters that compose hold a character back until the end.
    if (iconv(converter, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1))
        return Converted::none;
    if (inLeft != 0 || outAt != reinterpret_cast<char*>(out) + 2) return Converted::none;
    unit = static_cast<WCHAR>(out[0] | (out[1] << 8));
    return Converted::character;
}

void buildTable(const IconvCodePage& page, CodePageTable& table)
{
    iconv_t converter = iconv_open("UTF-16LE", page.name);
    if (converter == reinterpret_cast<iconv_t>(-1)) return;
    if (page.doubleByte) table.pairs.assign(256 * 256, noCharacter);
    for (int byte = 0; byte < 256; ++byte) {
        const char one = static_cast<char>(byte);
        WCHAR unit = noCharacter;
        const Converted converted = convertOne(converter, &one, 1, unit);
        table.single[byte] = converted == Converted::character ? unit : noCharacter;
        if (converted == Converted::incomplete && page.doubleByte) {
            for (int trail = 0; trail < 256; ++trail) {
                const char two[2] = {one, static_cast<char>(trail)};
                if (convertOne(converter, two, 2, unit) == Converted::character)
                    table.pairs[static_cast<std::size_t>(byte) * 256 + static_cast<std::size_t>(trail)] =
                        unit;
            }
        } else if (converted != Converted::character && byte >= 0x80 && byte < 0xA0 &&
                   (!page.doubleByte || byte == 0x80)) {
            table.single[byte] = static_cast<WCHAR>(byte);
        }
    }
    iconv_close(converter);
    if (page.codePage == 1255 && table.single[0xCA] == noCharacter) table.single[0xCA] = 0x05BA;
    table.available = true;
}

// The table of a code page iconv reads, or null for another or when the C
// library has no converter for it.
const CodePageTable* iconvTable(UINT codePage, bool& doubleByte)
{
    for (std::size_t i = 0; i < iconvCodePageCount; ++i) {
        if (iconvCodePages[i].codePage != codePage) continue;
        std::call_once(tables[i].built, [i] { buildTable(iconvCodePages[i], tables[i]); });
        doubleByte = iconvCodePages[i].doubleByte;
        return tables[i].available ? &tables[i] : nullptr;
    }
    return nullptr;
}

bool isIconvCodePage(UINT codePage)
{
    for (const IconvCodePage& page : iconvCodePages) {
        if (page.codePage == codePage) return true;
    }
    return false;
}

// Checks shared by both directions; the source length with -1 resolved, or
// -1 after setting the error.
template <typename Source>
int checkedSourceLength(bool knownCodePage, bool knownFlags, const Source* source, int sourceLength,
                        const void* target, int targetLength)
{
    if (!knownCodePage || source == nullptr || sourceLength == 0 || sourceLength < -1 || targetLength < 0 ||
        (target == nullptr && targetLength > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!knownFlags) {
        SetLastError(ERROR_INVALID_FLAGS);
        return -1;
    }
    if (sourceLength > 0) return sourceLength;
    int n = 0;
    while (source[n] != 0) ++n;
    return n + 1;  // the NUL is converted too
}

// Units written (or counted, with no target), or 0 with the error set.
int finishUnits(int units, int targetUnits, bool fitted)
{
    if (targetUnits > 0 && !fitted) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return units;
}

int iconvToWide(const CodePageTable& table, bool doubleByte, const unsigned char* source, int n,
                LPWSTR target, int targetUnits)
{
    int units = 0;
    bool fitted = true;
    for (int i = 0; i < n;) {
        WCHAR unit = table.single[source[i]];
        int length = 1;
        if (unit == noCharacter && doubleByte && i + 1 < n) {
            unit = table.pairs[static_cast<std::size_t>(source[i]) * 256 + source[i + 1]];
            length = 2;
        }
        if (unit == noCharacter) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
        if (targetUnits > 0) {
            if (units < targetUnits) target[units] = unit;
            else fitted = false;
        }
        ++units;
        i += length;
    }
    return finishUnits(units, targetUnits, fitted);
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR source, int sourceBytes, LPWSTR target,
                        int targetUnits)
{
    const bool ansi = isAnsiCodePage(codePage);
    const bool known = ansi || isIconvCodePage(codePage);
    const bool knownFlags = flags == MB_ERR_INVALID_CHARS || (ansi && flags == 0);
    const int n = checkedSourceLength(known, knownFlags, source, sourceBytes, target, targetUnits);
    if (n < 0) return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(source);
    if (!ansi) {
        bool doubleByte = false;
        const CodePageTable* table = iconvTable(codePage, doubleByte);
        if (table == nullptr) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        return iconvToWide(*table, doubleByte, bytes, n, target, targetUnits);
    }
    // Every byte has a character in the ANSI code page.
    if (targetUnits == 0) return n;
    const int fits = n < targetUnits ? n : targetUnits;
    for (int i = 0; i < fits; ++i) target[i] = byteToUnit(bytes[i]);
    return finishUnits(n, targetUnits, fits == n);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR source, int sourceUnits, LPSTR target,
                        int targetBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar)
{
    const int n =
        checkedSourceLength(isAnsiCodePage(codePage), flags == 0, source, sourceUnits, target, targetBytes);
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
