// Test scaffolding, never shipped: the sandbox probe filter for ".probe"
// files (SandboxProbeFilter.cpp).
#pragma once

#include <string>

#include "platform/Platform.h"

// Whether extension (with its dot) is the probe's.
bool isSandboxProbe(const std::wstring& extension);
// A new probe filter for the file at path, with one reference for the caller.
HRESULT createSandboxProbe(LPCWSTR path, void** filter);
