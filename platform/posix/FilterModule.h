// Linux only: the C entry point a filter module exports. LoadIFilter calls
// it once after loading the library and keeps the module loaded.
#pragma once

#include <cstdint>

#include "Win32Filter.h"

// Creates a filter for the file at path (UTF-16), with one reference for the
// caller, or fails with the HRESULT that LoadIFilter is to answer.
typedef HRESULT (*OsvFilterFactory)(LPCWSTR path, IFilter** filter);

constexpr std::uint32_t osvFilterModuleVersion = 1;

struct OsvFilterModule {
    // osvFilterModuleVersion; a module of another version is not used.
    std::uint32_t version;
    // The extensions handled, with their dots, ended by a null pointer.
    const char* const* extensions;
    OsvFilterFactory createFilter;
};

// The exported symbol's name and type.
#define OSV_FILTER_MODULE_ENTRY "osvFilterModule"
typedef const OsvFilterModule* (*OsvFilterModuleEntry)();
