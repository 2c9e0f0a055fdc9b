// The one header the core includes for the Win32 surface it is written against.
// The build puts exactly one of platform/win32 (the real system headers) or
// platform/posix (our stand-ins) on the include path.
#pragma once

#include "PlatformSurface.h"

static_assert(sizeof(WCHAR) == 2, "UTF-16 code units are 16-bit on every target");
