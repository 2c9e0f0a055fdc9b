// Windows only: what the parts of the chunk-script COM server share: the
// class ids it registers and the count of what keeps the DLL loaded.
#pragma once

#include "platform/Platform.h"

// The filter class, created for IID_IFilter through the class factory.
extern const CLSID CLSID_ChunkScriptFilter;
// The persistent handler that the extensions name; its IFilter add-in is
// the filter class.
extern const CLSID CLSID_ChunkScriptPersistentHandler;

// Live objects and IClassFactory::LockServer locks; the DLL may unload at 0.
void addServerReference();
void releaseServerReference();
bool serverInUse();
