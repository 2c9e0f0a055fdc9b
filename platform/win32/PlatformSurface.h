// Windows: the real API, nothing of ours stands in for it.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <oleauto.h>
#include <propidl.h>
#include <shellapi.h>
#include <filter.h>
#include <filterr.h>
#include <ntquery.h>
#include <stdlib.h>

// A UTF-16 string literal of the platform's WCHAR type.
#define OSV_WIDE(text) L##text

// The module-definition file names the DLL's exports and their names.
#define OSV_EXPORT
