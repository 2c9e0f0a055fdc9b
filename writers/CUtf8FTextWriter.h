// UTF-8 plain text whose field values are bracketed by in-band marks:
// 1F "f" '"' name '"' before a value, 1F "f" '"' '"' after it.
#pragma once

#include "writers/CUtf8TextWriter.h"

class CUtf8FTextWriter : public CUtf8TextWriter {
public:
    void beginField(const WCHAR* name, bool withComment) override;
    void endField() override;
};
