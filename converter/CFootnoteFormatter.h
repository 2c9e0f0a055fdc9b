// A formatter whose output collects in a memory sink of its own; the
// converter links it to its main formatter.
#pragma once

#include <cstdint>

#include "converter/CConversionFormatter.h"
#include "io/CWriterToMem.h"

class CFootnoteFormatter : public CConversionFormatter {
public:
    CFootnoteFormatter();
    ~CFootnoteFormatter() override;

    void setMainFormatter(CConversionFormatter* main) { m_mainFormatter = main; }
    CConversionFormatter* mainFormatter() const { return m_mainFormatter; }
    std::int32_t counter() const { return m_counter; }
    const CWriterToMem& memorySink() const { return m_memorySink; }

private:
    CWriterToMem m_memorySink;
    std::int32_t m_counter = 0;
    CConversionFormatter* m_mainFormatter = nullptr;
};
