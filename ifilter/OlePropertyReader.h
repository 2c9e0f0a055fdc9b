// Reads every property set of a compound file, then its user-defined set,
// into name/value pairs. A local object of one GetOleProperties call.
#pragma once

#include "platform/Platform.h"
#include "text/DString.h"
#include "text/DStringList.h"

class OlePropertyReader {
public:
    OlePropertyReader();
    ~OlePropertyReader();

    OlePropertyReader(const OlePropertyReader&) = delete;
    OlePropertyReader& operator=(const OlePropertyReader&) = delete;

    // Reads the file (UTF-8 name); false when it or one of its sets cannot
    // be opened, and the pairs are then not to be used.
    bool read(const char* fileName);
    // Releases what is held (property-set storage, storage, set enumerator,
    // property storage) and zero-fills the set record.
    void release();

    const DStringList& pairs() const { return m_pairs; }

private:
    bool openAndReadSet(const FMTID& formatId, bool required);
    void readSet();
    // The code page the open set names (its property 1), 0 for none.
    UINT setCodePage();
    void readProperty(const STATPROPSTG& property, UINT codePage);
    void propertyName(const STATPROPSTG& property, DString& name);
    void releasePropertyStorage();

    DStringList m_pairs;
    IStorage* m_storage = nullptr;
    IPropertySetStorage* m_propertySetStorage = nullptr;
    IEnumSTATPROPSETSTG* m_setEnumerator = nullptr;
    IPropertyStorage* m_propertyStorage = nullptr;
    STATPROPSETSTG m_setRecord;
};
