/*
 * Hands UTF-8 paths to the Win32 file functions and builds the paths they get. Each file operation
 * first asks usesWideFileFunctions, then converts the path with widePathForm or ansiPathForm and
 * makes the matching system call. The path string functions edit or fill the DString they are
 * given, and makeTempPath builds on addPathComponent. Shared state is limited to atomics: the
 * remembered platform answer and the replaceable source of name stamps.
 */
#include "io/Paths.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <new>

namespace {

// Five DWORDs and a 128-byte text make 148; GetVersionExA checks the size field against the
// layouts it knows.
static_assert(sizeof(OSVERSIONINFOA) == 148, "the version record the platform check fills");

// From this many UTF-16 units on, paths take the long form.
constexpr int longPathUnits = 255;
constexpr int tempFolderBytes = 260;

// Guards platformWide: a thread that reads true here with acquire order also sees the answer
// stored before it.
std::atomic<bool> platformAsked{false};
std::atomic<bool> platformWide{true};

// A second count of 1700012345 and 678 clock ticks give 12345 * 100000 + 678 = 1234500678. The
// largest stamp, 9999999999, does not fit 32 bits, so the arithmetic is 64-bit.
std::int64_t clockStamp()
{
    const std::int64_t seconds = static_cast<std::int32_t>(std::time(nullptr));
    const std::int64_t ticks = static_cast<std::int64_t>(std::clock());
    return (seconds % 100000) * 100000 + ticks % 100000;
}

std::atomic<std::int64_t (*)()> stampSource{&clockStamp};

bool isAsciiLetter(char c)
{
    // Plain range tests keep the answer independent of the C locale.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Two backslashes, a third character that is not one, and a backslash later.
template <typename Unit>
bool isUncPath(const Unit* text, std::int64_t length)
{
    // Four units are the least that can match, as in "\\a\". Forward slashes do not count. A path
    // that starts with "\\?\" passes this test too, so hasLongPrefix has to be asked first.
    if (length < 4 || text[0] != '\\' || text[1] != '\\' || text[2] == '\\') return false;
    for (std::int64_t i = 3; i < length; ++i) {
        if (text[i] == '\\') return true;
    }
    return false;
}

bool isDrivePath(const char* text, std::int64_t length)
{
    // "c:\x" and "c:/x" match; "c:x", which is relative to the drive's current folder, does not.
    return length >= 3 && isAsciiLetter(text[0]) && text[1] == ':' && isSeparator(text[2]);
}

// Letters, then "://".
bool isUrl(const char* text)
{
    std::int64_t i = 0;
    while (isAsciiLetter(text[i])) ++i;
    // The tests run left to right and stop at the first mismatch, so a short text is not read past
    // its terminator.
    return i > 0 && text[i] == ':' && text[i + 1] == '/' && text[i + 2] == '/';
}

bool hasLongPrefix(const WCHAR* text, int length)
{
    return length >= 4 && text[0] == '\\' && text[1] == '\\' && text[2] == '?' && text[3] == '\\';
}

// UTF-8 (lenient) to UTF-16; a path cut short for want of memory would name
// another file, so that is an allocation failure.
void toUtf16(const char* path, DWideString& out)
{
    const int bytes = path != nullptr ? static_cast<int>(std::strlen(path)) : 0;
    out.assignUtf8(path, bytes);
    // Valid UTF-8 needs no more UTF-16 units than it has bytes, so bytes + 1 covers the longest
    // result and its terminator.
    if (bytes > 0 && out.capacity() < bytes + 1) throw std::bad_alloc();
}

void appendOrThrow(DWideString& out, const WCHAR* units, int count)
{
    // The append reports nothing itself; a length other than the expected one is the sign that it
    // failed.
    const int expected = out.length() + count;
    out.appendWide(units, count);
    if (out.length() != expected) throw std::bad_alloc();
}

}  // namespace

bool usesWideFileFunctions()
{
    // Racing first callers compute the same answer.
    if (!platformAsked.load(std::memory_order_acquire)) {
        OSVERSIONINFOA version;
        // If the version call fills in nothing, the platform id stays 0, which is not
        // VER_PLATFORM_WIN32_WINDOWS, and the wide functions are chosen.
        std::memset(&version, 0, sizeof version);
        version.dwOSVersionInfoSize = sizeof version;
        GetVersionExA(&version);
        platformWide.store(version.dwPlatformId != VER_PLATFORM_WIN32_WINDOWS, std::memory_order_relaxed);
        platformAsked.store(true, std::memory_order_release);
    }
    return platformWide.load(std::memory_order_relaxed);
}

void widePathForm(const char* path, DWideString& out)
{
    DWideString wide;
    toUtf16(path, wide);
    const WCHAR* text = wide.text();
    const int length = wide.length();
    out.assignUtf8(nullptr);
    // The length counts UTF-16 units, not UTF-8 bytes: 254 units go through unchanged, 255 get the
    // prefix. Windows does not normalize a prefixed path, so a long one must arrive absolute and
    // with backslashes.
    if (length >= longPathUnits && !hasLongPrefix(text, length)) {
        if (isUncPath(text, length)) {
            appendOrThrow(out, OSV_WIDE("\\\\?\\UNC\\"), 8);
            // Skips the two leading backslashes, which the prefix replaces: "\\srv\share" becomes
            // "\\?\UNC\srv\share".
            appendOrThrow(out, text + 2, length - 2);
            return;
        }
        appendOrThrow(out, OSV_WIDE("\\\\?\\"), 4);
    }
    appendOrThrow(out, text, length);
}

void ansiPathForm(const char* path, DString& out)
{
    DWideString wide;
    toUtf16(path, wide);
    out.assignUtf16AsAnsi(wide.text(), wide.length());
}

HANDLE createFileLong(const char* path, DWORD desiredAccess, DWORD shareMode,
                      SECURITY_ATTRIBUTES* securityAttributes, DWORD creationDisposition,
                      DWORD flagsAndAttributes, HANDLE templateFile)
{
    if (usesWideFileFunctions()) {
        DWideString wide;
        widePathForm(path, wide);
        return CreateFileW(wide.text(), desiredAccess, shareMode, securityAttributes, creationDisposition,
                           flagsAndAttributes, templateFile);
    }
    DString ansi(1023);
    ansiPathForm(path, ansi);
    return CreateFileA(ansi.text(), desiredAccess, shareMode, securityAttributes, creationDisposition,
                       flagsAndAttributes, templateFile);
}

DWORD getAttributesLong(const char* path)
{
    if (usesWideFileFunctions()) {
        DWideString wide;
        widePathForm(path, wide);
        return GetFileAttributesW(wide.text());
    }
    DString ansi(1023);
    ansiPathForm(path, ansi);
    return GetFileAttributesA(ansi.text());
}

bool setAttributesLong(const char* path, DWORD attributes)
{
    if (usesWideFileFunctions()) {
        DWideString wide;
        widePathForm(path, wide);
        return SetFileAttributesW(wide.text(), attributes) != FALSE;
    }
    DString ansi(1023);
    ansiPathForm(path, ansi);
    return SetFileAttributesA(ansi.text(), attributes) != FALSE;
}

bool deleteFileLong(const char* path)
{
    if (usesWideFileFunctions()) {
        DWideString wide;
        widePathForm(path, wide);
        return DeleteFileW(wide.text()) != FALSE;
    }
    DString ansi(1023);
    ansiPathForm(path, ansi);
    return DeleteFileA(ansi.text()) != FALSE;
}

void restoreLastAccessTime(const char* path, const FILETIME& lastAccess)
{
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file =
        createFileLong(path, GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        // The null arguments leave the creation and last-write times as they are.
        SetFileTime(file, nullptr, &lastAccess, nullptr);
        CloseHandle(file);
        return;
    }
    // A read-only file takes a new time only while it is writable.
    const DWORD attributes = getAttributesLong(path);
    // Gives up unless the read-only attribute can explain the failed open; clearing it would not
    // help against other causes.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
    // Attributes 0x21 become 0x20. A file that was only read-only (0x01) would leave 0, so
    // FILE_ATTRIBUTE_NORMAL, the value for no attributes, is set instead.
    const DWORD writable = attributes & ~FILE_ATTRIBUTE_READONLY;
    if (!setAttributesLong(path, writable != 0 ? writable : FILE_ATTRIBUTE_NORMAL)) return;
    file = createFileLong(path, GENERIC_WRITE, share, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFileTime(file, nullptr, &lastAccess, nullptr);
        CloseHandle(file);
    }
    // Runs whether or not the second open worked, so the file does not stay writable.
    setAttributesLong(path, attributes | FILE_ATTRIBUTE_READONLY);
}

void addPathComponent(DString& path, const char* component)
{
    if (component == nullptr) component = "";
    const char* text = path.text();
    const std::int64_t length = path.length();
    char separator = '\\';
    if (!isDrivePath(text, length) && !isUncPath(text, length) && isUrl(text)) separator = '/';
    if (!isSeparator(component[0]) && length > 0 && !isSeparator(text[length - 1]))
        path.appendChar(separator);
    path.append(component);
}

void getExtension(const DString& path, DString& out)
{
    // Clearing comes first, so out must not be the same object as path.
    out.clear();
    const char* text = path.text();
    for (std::int64_t i = path.length() - 1; i >= 0; --i) {
        if (text[i] == '.') {
            out.append(text + i + 1);
            return;
        }
        // A dot in a folder name is not an extension: "c:\a.b\name" yields nothing, while
        // "x.tar.gz" yields "gz".
        if (isSeparator(text[i]) || text[i] == '?') return;
    }
}

void setExtension(DString& path, const char* extension)
{
    if (path.isEmpty()) return;
    if (extension == nullptr) extension = "";
    if (*extension == '.') ++extension;
    const char* text = path.text();
    for (std::int64_t i = path.length() - 1; i >= 0 && !isSeparator(text[i]); --i) {
        if (text[i] == '.') {
            // Keeps the dot and drops what follows: "a.txt" with ".tmp" is cut to "a." and becomes
            // "a.tmp". An empty extension therefore leaves "a.".
            path.truncate(i + 1);
            path.append(extension);
            return;
        }
    }
    path.appendChar('.');
    path.append(extension);
}

void makeTempPath(DString& path, const char* name)
{
    path.clear();
    char folder[tempFolderBytes];
    // Zeroed so that a GetTempPathA call that writes nothing leaves a blank text, which selects
    // the "c:\" fallback below.
    std::memset(folder, 0, sizeof folder);
    GetTempPathA(sizeof folder, folder);
    path.append(isBlankText(folder) ? "c:\\" : folder);
    if (!isBlankText(name)) addPathComponent(path, name);
}

std::int64_t tempNameStamp()
{
    return stampSource.load(std::memory_order_relaxed)();
}

void setTempNameStampSource(std::int64_t (*source)())
{
    // Null is replaced here, so tempNameStamp can call the source without a check.
    stampSource.store(source != nullptr ? source : &clockStamp, std::memory_order_relaxed);
}
