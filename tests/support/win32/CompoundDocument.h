// Windows only: compound documents written with the system's structured
// storage, holding property sets and streams, for the IFilter client to read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

// One property: its id, a stored name (empty for none), and a value of one
// of the types below.
struct StoredProperty {
    PROPID id;
    std::wstring name;
    VARTYPE type;
    std::wstring wide;    // VT_LPWSTR
    std::string bytes;    // VT_LPSTR
    double real;          // VT_R8
    std::int64_t number;  // VT_I4, VT_FILETIME (100 ns ticks since 1601)
};

StoredProperty wideProperty(PROPID id, const wchar_t* text, const wchar_t* name = L"");
StoredProperty ansiProperty(PROPID id, const char* bytes, const wchar_t* name = L"");
StoredProperty fileTimeProperty(PROPID id, std::int64_t ticks, const wchar_t* name = L"");
StoredProperty realProperty(PROPID id, double value, const wchar_t* name = L"");
StoredProperty integerProperty(PROPID id, std::int32_t value, const wchar_t* name = L"");

class CompoundDocument {
public:
    // Creates (or replaces) the compound file at path.
    explicit CompoundDocument(const std::wstring& path);
    // Commits and closes the file.
    ~CompoundDocument();

    CompoundDocument(const CompoundDocument&) = delete;
    CompoundDocument& operator=(const CompoundDocument&) = delete;

    // A property set; ansi: 8-bit texts in the ANSI code page, else Unicode.
    HRESULT addSet(const FMTID& set, const std::vector<StoredProperty>& properties, bool ansi = false);
    // The same set written byte by byte in the serialized format, without
    // names, in the code page given (8-bit texts are written as their bytes
    // stand): Wine's property storage writes no VT_R8 (nor VT_R4, VT_DATE,
    // VT_BOOL), though it reads them, nor a code page of our choice.
    HRESULT addEncodedSet(const FMTID& set, const std::vector<StoredProperty>& properties,
                          std::uint16_t codePage = 1200);
    HRESULT addStream(const wchar_t* name, const std::string& bytes);
    // A stream named as the set's would be, whose bytes are no property
    // set: the set is listed but cannot be opened.
    HRESULT addUnreadableSet(const FMTID& set);

    // The first failure so far, S_OK when there is none.
    HRESULT result() const { return m_result; }

private:
    HRESULT note(HRESULT result);

    IStorage* m_storage = nullptr;
    HRESULT m_result = S_OK;
};
