// The HTML of CHtmlTextWriter with control bytes 01 to 08 at structural
// points, so that a consumer finds head, body, breaks, fields and marked runs
// without parsing HTML. Only the events that differ are overridden.
#pragma once

#include "writers/CHtmlTextWriter.h"

class CFpmlTextWriter : public CHtmlTextWriter {
public:
    void writeMarker(const char* label, const char* text) override;
    void beginDocument() override;
    void endRow() override;
    void endCell() override;
    void endParagraph() override;
    void pageBreak() override;
    void lineBreak() override;
    void beginMarkedRun() override;
    void endMarkedRun() override;
    void writeChar(WCHAR c) override;
    void writeText(const char* bytes, std::int64_t length) override;
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override;
    void writeMarkup(const char* bytes, std::int64_t length, bool wholeDocument) override;
    void writeHtmlHead(const char* head, const char* more) override;

private:
    bool m_fieldComment = false;
};
