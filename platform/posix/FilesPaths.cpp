// Path forms, error codes and file times shared by the file functions.
#include <cerrno>
#include <cstdint>
#include <string_view>

#include "FilesCommon.h"
#include "text/Utf8Encoder.h"

namespace posix_files {

namespace {

// Translates between Win32 and POSIX forms for the other file functions. A name goes through
// posixPath before a system call, ANSI names passing through widePath first, and wideFromPosix
// leads back to UTF-16. When a system call fails, failFromErrno turns its errno into the last
// error by way of errorFromErrno. fileTimeFrom and timespecFrom convert between FILETIME ticks
// counted from 1601 and POSIX times counted from 1970. Nothing here keeps state apart from the
// last error.
bool startsWith(std::u16string_view text, const char* prefix)
{
    std::size_t i = 0;
    for (; prefix[i] != 0; ++i) {
        if (i >= text.size()) return false;
        char16_t unit = text[i];
        if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
        if (unit != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

// A FILETIME tick is 100 ns.
constexpr std::int64_t ticksPerSecond = 10000000;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr std::int64_t secondsFrom1601To1970 = 11644473600;

}  // namespace

std::string posixPath(LPCWSTR name)
{
    const std::u16string_view wide = name != nullptr ? std::u16string_view(name) : std::u16string_view();
    std::size_t start = 0;
    std::string out;
    // The longer form is tested first because "\\?\" matches it too. "\\?\UNC\srv\x" becomes
    // "//srv/x", and "\\?\C:\a" becomes "C:/a".
    if (startsWith(wide, "\\\\?\\UNC\\")) {
        out = "//";
        start = 8;
    } else if (startsWith(wide, "\\\\?\\")) {
        start = 4;
    }
    // The ASCII units, usually all of them, one byte each.
    std::size_t i = start;
    if (wide.size() > start) {
        const std::size_t prefix = out.size();
        // Sized for the case where all the rest is ASCII, then cut back below to the bytes really
        // written. The slower loop goes on from the same i.
        out.resize(prefix + wide.size() - start);
        char* to = &out[prefix];
        for (; i < wide.size() && wide[i] < 0x80; ++i)
            *to++ = wide[i] == u'\\' ? '/' : static_cast<char>(wide[i]);
        out.resize(static_cast<std::size_t>(to - out.data()));
    }
    for (; i < wide.size(); ++i) {
        std::uint32_t unit = wide[i];
        // Pairs become one character; a lone surrogate keeps its own value,
        // so that every UTF-16 name has a distinct form.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000) {
            // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step of i
            // skips the low half.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
            ++i;
        }
        char bytes[4];
        // Separators after the first non-ASCII unit pass through this loop, so they are turned
        // here as well.
        out.append(bytes, encodeUtf8(unit == u'\\' ? u'/' : unit, bytes));
    }
    return out;
}

std::u16string wideFromPosix(const std::string& name)
{
    std::u16string wide;
    std::size_t i = 0;
    while (i < name.size()) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        if (lead < 0x80) {
            wide += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        // The number of bytes that follow the lead. Stray continuation bytes, C0 and C1 (which
        // could only start overlong forms) and leads from F5 up get 0 and end as U+FFFD.
        const std::size_t trail = lead >= 0xF0 && lead < 0xF5   ? 3
                                  : lead >= 0xE0 && lead < 0xF0 ? 2
                                  : lead >= 0xC2 && lead < 0xE0 ? 1
                                                                : 0;
        // The mask keeps the payload of the lead byte: 5, 4 or 3 bits for 1, 2 or 3 trailing
        // bytes. E2 82 AC starts at 2, grows to 0x82 and ends as 0x20AC.
        std::uint32_t value = lead & (0x3F >> trail);
        bool valid = trail > 0 && i + trail < name.size();
        for (std::size_t k = 1; valid && k <= trail; ++k) {
            const unsigned char next = static_cast<unsigned char>(name[i + k]);
            valid = (next & 0xC0) == 0x80;
            value = value << 6 | (next & 0x3Fu);
        }
        // Overlong and out-of-range forms name no character.
        if (valid && trail == 2 && value < 0x800) valid = false;
        if (valid && trail == 3 && (value < 0x10000 || value > 0x10FFFF)) valid = false;
        if (!valid) {
            wide += u'\uFFFD';
            // Skips the lead alone, so that the bytes after it are read afresh: E2 followed by "A"
            // gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            wide += static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10));
            wide += static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            wide += static_cast<char16_t>(value);
        }
        i += trail + 1;
    }
    return wide;
}

std::u16string widePath(LPCSTR name)
{
    std::u16string wide;
    if (name == nullptr || *name == 0) return wide;
    // A length of -1 makes the count include the terminating zero, so "abc" gives 4 units, and the
    // last resize drops one again.
    const int units = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
    if (units <= 0) return wide;
    wide.resize(static_cast<std::size_t>(units));
    MultiByteToWideChar(CP_ACP, 0, name, -1, &wide[0], units);
    wide.resize(static_cast<std::size_t>(units - 1));
    return wide;
}

DWORD errorFromErrno(int error, const std::string& path)
{
    switch (error) {
    // Looks at the folder to choose the error: for "/a/b/c" it is "/a/b", for "/x" it is "/". A
    // name without a slash lies in the current folder, which is taken to exist. The empty path
    // passed by the handle functions ends there too.
    case ENOENT: {
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos) return ERROR_FILE_NOT_FOUND;
        const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
        struct stat folderStatus;
        if (stat(folder.c_str(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode))
            return ERROR_PATH_NOT_FOUND;
        return ERROR_FILE_NOT_FOUND;
    }
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ERROR_DISK_FULL;
    case EBADF: return ERROR_INVALID_HANDLE;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    default: return ERROR_IO_DEVICE;
    }
}

// Returns FALSE so that BOOL functions can return the call itself; those with another failure
// value ignore the result.
BOOL failFromErrno(int error, const std::string& path)
{
    SetLastError(errorFromErrno(error, path));
    return FALSE;
}

FILETIME fileTimeFrom(const struct timespec& time)
{
    const std::int64_t ticks =
        (static_cast<std::int64_t>(time.tv_sec) + secondsFrom1601To1970) * ticksPerSecond +
        time.tv_nsec / 100;
    // Times before 1601 become 0. 1970-01-01 gives 116444736000000000, and nanoseconds below a
    // full 100 are dropped.
    const std::uint64_t bits = ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(bits), static_cast<DWORD>(bits >> 32)};
}

struct timespec timespecFrom(const FILETIME& time)
{
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    struct timespec out;
    std::int64_t seconds = ticks / ticksPerSecond;
    std::int64_t rest = ticks % ticksPerSecond;
    // Division rounds towards zero, but tv_nsec must not be negative. For -1 tick, seconds 0 and
    // rest -1 become -1 and 9999999, so tv_nsec is 999999900.
    if (rest < 0) {
        rest += ticksPerSecond;
        --seconds;
    }
    out.tv_sec = static_cast<time_t>(seconds - secondsFrom1601To1970);
    out.tv_nsec = static_cast<long>(rest * 100);
    return out;
}

}  // namespace posix_files
