// Windows only: what the parts of the chunk-script COM server share: the
// class ids it registers and the count of what keeps the DLL loaded.
#pragma once

#include "platform/Platform.h"

// The filter class, created for IID_IFilter through the class factory.
extern const CLSID CLSID_ChunkScriptFilter;
// The persistent handler that the extensions name; its IFilter add-in is
// the filter class.
extern const CLSID CLSID_ChunkScriptPersistentHandler;

// A class the server makes: the main one, registered for ".cks", and the
// classes DllInstall registers for other extensions, one for each threading
// model with or without IPersistFile.
struct ChunkScriptClass {
    const CLSID* filter;
    const CLSID* handler;
    // Its ThreadingModel; null for none.
    const WCHAR* threadingModel;
    // Its objects refuse IPersistFile: they load from IPersistStream only.
    bool streamOnly;
};

// The class whose filter class id is filter, or null.
const ChunkScriptClass* chunkScriptClass(REFCLSID filter);

// Live objects and IClassFactory::LockServer locks; the DLL may unload at 0.
void addServerReference();
void releaseServerReference();
bool serverInUse();
