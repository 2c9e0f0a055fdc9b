// Linux only: what StgOpenStorageEx opens. Without a provider every open
// fails with STG_E_FILENOTFOUND; a test installs one to stand for the
// compound files of its documents.
#pragma once

#include "Win32Storage.h"

// Answers an open as StgOpenStorageEx would, for the file name given.
typedef HRESULT (*OsvStorageOpener)(const WCHAR* name, DWORD mode, REFIID iid, void** object);

// Installs opener (null: none), returning the one it replaces.
OsvStorageOpener setStorageProvider(OsvStorageOpener opener);
