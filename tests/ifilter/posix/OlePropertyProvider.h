// Compound files for tests: property sets held in memory and served through
// StgOpenStorageEx while a provider is installed, with a record of the calls
// and releases, and a count of the objects still alive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "StorageProvider.h"

struct TestProperty {
    PROPID id = 0;
    // The name in the property enumeration; empty: none.
    std::u16string storedName;
    // What ReadPropertyNames answers, and the name it gives with S_OK.
    HRESULT nameResult = S_FALSE;
    std::u16string dictionaryName;
    HRESULT readResult = S_OK;
    VARTYPE type = VT_LPWSTR;
    std::u16string text;
    std::string bytes;  // VT_LPSTR
    std::int64_t number = 0;
    double real = 0;
};

struct TestPropertySet {
    FMTID formatId{};
    std::vector<TestProperty> properties;
    // False for a set that Open finds but the set enumeration does not list.
    bool enumerated = true;
    HRESULT openResult = S_OK;
    // What ReadMultiple answers for the code page (property 1, VT_I2) when
    // not 0; like the system's sets, the enumeration does not list it.
    int codePage = 0;
};

struct TestStorage {
    std::vector<TestPropertySet> sets;
    HRESULT queryResult = S_OK;
};

class OlePropertyProvider {
public:
    OlePropertyProvider();
    ~OlePropertyProvider();

    OlePropertyProvider(const OlePropertyProvider&) = delete;
    OlePropertyProvider& operator=(const OlePropertyProvider&) = delete;

    // The storage that opening fileName (UTF-8) finds.
    void add(const std::string& fileName, const TestStorage& storage);

    // "StgOpenStorageEx <mode>", "Open <set> <mode>", "Release <object>" ...
    static std::vector<std::string> calls();
    static void clearCalls();
    static int liveObjects();
};

extern const FMTID summarySet;
extern const FMTID documentSummarySet;
extern const FMTID userDefinedSet;
