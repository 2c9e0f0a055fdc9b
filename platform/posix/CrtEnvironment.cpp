// The bounded environment functions of the Windows C library, over POSIX.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "PlatformSurface.h"

errno_t getenv_s(std::size_t* requiredSize, char* buffer, std::size_t bufferSize, const char* name)
{
    if (requiredSize == nullptr || name == nullptr || (buffer == nullptr && bufferSize > 0)) return EINVAL;
    if (buffer != nullptr && bufferSize > 0) buffer[0] = 0;
    const char* value = std::getenv(name);
    if (value == nullptr) {
        *requiredSize = 0;
        return 0;
    }
    const std::size_t needed = std::strlen(value) + 1;
    *requiredSize = needed;
    if (buffer == nullptr) return 0;
    if (bufferSize < needed) return ERANGE;
    std::memcpy(buffer, value, needed);
    return 0;
}

errno_t _putenv_s(const char* name, const char* value)
{
    if (name == nullptr || *name == 0 || value == nullptr) return EINVAL;
    // An empty value removes the variable, as on Windows.
    const int status = *value == 0 ? unsetenv(name) : setenv(name, value, 1);
    return status == 0 ? 0 : errno;
}
