// The library's version for the program that loaded it (osvconvert --version
// reads it through platform/ModuleVersion.h); the Windows DLL carries its
// version in its version resource instead.
#include "PlatformSurface.h"

extern "C" OSV_EXPORT const char osvLibraryVersion[] = OSV_LIBRARY_VERSION;
