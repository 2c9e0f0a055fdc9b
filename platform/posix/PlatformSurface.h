// Linux: the part of the Win32 surface the library uses, implemented on POSIX.
// Declared from what the library expects of each call; behaviour follows the
// Windows functions of the same names. One header per area.
#pragma once

#include "Win32Base.h"
#include "Win32Com.h"
#include "Win32Console.h"
#include "Win32Diagnostics.h"
#include "Win32Files.h"
#include "Win32Filter.h"
#include "Win32Modules.h"
#include "Win32Process.h"
#include "Win32Storage.h"
#include "Win32Text.h"
#include "Win32Time.h"
