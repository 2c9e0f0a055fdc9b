// XML structured by fields and sections, not layout: one document element,
// an element per field value named after the field, a Section or Fields
// element per section; layout events keep the plain-text defaults.
#pragma once

#include "text/DInlineString.h"
#include "writers/ITextWriter.h"
#include "writers/IUtf8RunWriter.h"

class CXmlTextWriter : public ITextWriter, public IUtf8RunWriter {
public:
    CXmlTextWriter();
    ~CXmlTextWriter() override;

    void beginSection(const char* name, const char* type) override;
    void endSection(const char* name, const char* type) override;
    void beginDocument() override;
    void endDocument() override;
    void writeChar(WCHAR c) override;
    void writeText(const char* bytes, std::int64_t length) override;
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override;
    void writeSurrogatePair(WCHAR high, WCHAR low) override;
    // writeChar's bytes for each unit, the references encoded in place.
    void writeRun(const WCHAR* units, std::int64_t count) override;
    IUtf8RunWriter* utf8RunWriter() override { return this; }
    // The same for the characters of UTF-8; one above U+FFFF as in
    // writeSurrogatePair.
    void writeUtf8Run(const char* bytes, std::int64_t count) override;

    std::int64_t sectionDepth() const { return m_openSections.length(); }

private:
    void writeSectionTag(const char* name, const char* type, bool closing);

    DInlineString<1024> m_fieldName;
    // One letter per open section element, innermost last: F for Fields,
    // S for Section. Its length is the section depth.
    DInlineString<81> m_openSections;
};
