/*
 * Sends debug text to stderr on request, turns error codes into their system texts, and answers
 * registry queries as if the registry were empty. A message goes from the constant table into a
 * fresh heap block, which the caller owns and hands back to LocalFree. The registry functions keep
 * no state: opening a key fails, so callers take their path for a missing setting. Failures of
 * FormatMessageA are reported through SetLastError, those of the registry functions through the
 * return value.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "PlatformSurface.h"

void OutputDebugStringA(LPCSTR text)
{
    const char* wanted = std::getenv("OSV_DEBUGGER_STDERR");
    // A variable that is unset, empty or all white space keeps the output off; any other value
    // turns it on, even 0. It is read anew at every call, so a change takes effect at once.
    if (text == nullptr || wanted == nullptr || wanted[strspn(wanted, " \t\r\n\v\f")] == 0) return;
    std::fputs(text, stderr);
}

namespace {

struct SystemMessage {
    DWORD code;
    const char* text;
};

// The system texts of the codes our platform layer reports.
constexpr SystemMessage systemMessages[] = {
    {ERROR_SUCCESS, "The operation completed successfully."},
    {ERROR_INVALID_FUNCTION, "Incorrect function."},
    {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {ERROR_TOO_MANY_OPEN_FILES, "The system cannot open the file."},
    {ERROR_ACCESS_DENIED, "Access is denied."},
    {ERROR_INVALID_HANDLE, "The handle is invalid."},
    {ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {ERROR_WRITE_PROTECT, "The media is write protected."},
    {ERROR_SHARING_VIOLATION,
     "The process cannot access the file because it is being used by another process."},
    {ERROR_HANDLE_EOF, "Reached the end of the file."},
    {ERROR_NOT_SUPPORTED, "The request is not supported."},
    {ERROR_FILE_EXISTS, "The file exists."},
    {ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {ERROR_DISK_FULL, "There is not enough space on the disk."},
    {ERROR_CALL_NOT_IMPLEMENTED, "This function is not supported on this system."},
    {ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {ERROR_INVALID_NAME, "The filename, directory name, or volume label syntax is incorrect."},
    {ERROR_NEGATIVE_SEEK, "An attempt was made to move the file pointer before the beginning of the file."},
    {ERROR_DIR_NOT_EMPTY, "The directory is not empty."},
    {ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {ERROR_DIRECTORY, "The directory name is invalid."},
    {ERROR_INVALID_FLAGS, "Invalid flags."},
    {ERROR_IO_DEVICE, "The request could not be performed because of an I/O device error."},
};

}  // namespace

struct RegistryKey {};

namespace {
// Has no content; its address serves as the value of HKEY_CURRENT_USER.
RegistryKey currentUser;
}

// Without a source there is nothing to insert; the user's language is English.
DWORD FormatMessageA(DWORD flags, const void*, DWORD messageId, DWORD, LPSTR buffer, DWORD, void*)
{
    const DWORD supported =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
    // Both the allocating and the system flag are required; ignoring inserts is optional. With
    // allocation, buffer is really the address of a char pointer that receives the new block, so
    // the size argument is not used.
    if ((flags & ~supported) != 0 || (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) == 0 ||
        (flags & FORMAT_MESSAGE_FROM_SYSTEM) == 0 || buffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (const SystemMessage& message : systemMessages) {
        if (message.code != messageId) continue;
        // System texts end with CR LF, as on Windows.
        const std::size_t length = std::strlen(message.text) + 2;
        // length counts the CR LF but not the NUL. "Invalid flags." has 14 characters, so 17 bytes
        // are allocated and 16 is returned.
        char* text = static_cast<char*>(std::malloc(length + 1));
        if (text == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(text, message.text, length - 2);
        // Three bytes: CR, LF and the literal's own NUL, which ends the text.
        std::memcpy(text + length - 2, "\r\n", 3);
        *reinterpret_cast<char**>(buffer) = text;
        return static_cast<DWORD>(length);
    }
    // A code that is not in the table leaves the caller's pointer unset, so the return value has
    // to be checked before the pointer is used or freed.
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
}

HLOCAL LocalFree(HLOCAL memory)
{
    // Fits blocks that came from malloc, as those of FormatMessageA and CommandLineToArgvW do.
    // Null is accepted, and the null result means success.
    std::free(memory);
    return nullptr;
}

const HKEY HKEY_CURRENT_USER = &currentUser;

LONG RegOpenKeyExA(HKEY, LPCSTR, DWORD, REGSAM, HKEY* result)
{
    // The key is cleared so that a caller that ignores the error does not go on with an
    // uninitialised handle.
    if (result) *result = nullptr;
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegQueryValueExA(HKEY, LPCSTR, DWORD*, DWORD*, unsigned char*, DWORD*)
{
    // The output arguments are left as they were, so a caller must not read the type, data or size
    // after this result.
    return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
}

LONG RegCloseKey(HKEY)
{
    // Succeeds for any key, null included, so cleanup code may call it even after a failed open.
    return static_cast<LONG>(ERROR_SUCCESS);
}
