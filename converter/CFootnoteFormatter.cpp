/*
 * Points the formatter's output at its own memory sink.
 */
#include "converter/CFootnoteFormatter.h"

CFootnoteFormatter::CFootnoteFormatter()
{
    setSink(&m_memorySink);
    leaveStringMode();
}

CFootnoteFormatter::~CFootnoteFormatter() = default;
