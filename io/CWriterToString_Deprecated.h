// An unbuffered sink that collects everything written into one string.
#pragma once

#include "io/CWriter.h"
#include "text/DInlineString.h"

class CWriterToString_Deprecated : public CWriter {
public:
    CWriterToString_Deprecated();
    ~CWriterToString_Deprecated() override;

    void writeRaw(const char* bytes, std::int32_t length) override;

    const DString& collected() const { return m_collected; }

private:
    DInlineString<1024> m_collected;
};
