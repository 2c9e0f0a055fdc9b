#include "platform/ModuleVersion.h"

std::string moduleVersion(HMODULE module)
{
    // A NUL-terminated text that the library exports (LibraryVersion.cpp).
    const FARPROC found = GetProcAddress(module, "osvLibraryVersion");
    return found != nullptr ? std::string(reinterpret_cast<const char*>(found)) : std::string();
}
