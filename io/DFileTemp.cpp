// Temporary files: a unique name in the temporary folder, created exclusively.
#include "io/DFile.h"

#include <cstdint>

#include "io/Paths.h"
#include "text/DFilename.h"
#include "text/NumberText.h"

namespace {

// New names tried when the name is taken.
constexpr int createAttempts = 8;
// 0x0A7: read, write, create, truncate, others may read.
constexpr std::int32_t tempOpenFlags =
    DFile::OPEN_READ | DFile::OPEN_WRITE | DFile::OPEN_CREATE | DFile::OPEN_TRUNCATE | DFile::OPEN_SHARE_READ;

void appendHex64(DString& out, std::uint64_t value)
{
    char digits[maxDigits + 1];
    int64ToText(static_cast<std::int64_t>(value), digits, sizeof digits, 16);
    out.append(digits);
}

}  // namespace

std::int32_t DFile::createTempFile(const char* tag, bool deleteOnClose)
{
    std::int32_t result = -1;
    for (int attempt = 0; attempt < createAttempts; ++attempt) {
        DString base(1023);
        base.append(tempFilePrefix);
        base.appendChar('_');
        if (tag != nullptr) base.append(tag);
        base.appendHex(static_cast<std::int32_t>(GetCurrentProcessId()));
        base.appendChar('_');
        appendHex64(base, reinterpret_cast<std::uintptr_t>(this));
        appendHex64(base, static_cast<std::uint64_t>(tempNameStamp() + attempt));
        DFilename path;
        makeTempPath(path, base.text());
        setExtension(path, tempFileExtension);
        // Never over an existing file: whatever is at the name (a file, a
        // planted link) stays untouched and the next name is tried.
        result = openAs(path.text(), tempOpenFlags, true, deleteOnClose);
        if (result == 0 || (m_lastError != ERROR_FILE_EXISTS && m_lastError != ERROR_ALREADY_EXISTS))
            return result;
    }
    return result;
}
