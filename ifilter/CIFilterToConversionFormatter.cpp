/*
 * Maps the events of the chunk loop onto calls to the formatter. Properties are not written as
 * they arrive: they gather in m_pendingFields and go out as one block before the next text,
 * paragraph end or chapter end, or when parsing ends. Sentence and word breaks leave them waiting.
 */
#include "ifilter/CIFilterToConversionFormatter.h"

#include <cstring>

namespace {

CharFormat makeDefaultCharFormat()
{
    CharFormat format;
    std::memset(&format, 0, sizeof format);
    format.ownerFlag = 1;
    format.fontSize = 120;
    // Copies at most one byte less than the array holds; the zeroed record supplies the
    // terminator.
    std::strncpy(format.fontName, "Times New Roman", sizeof format.fontName - 1);
    return format;
}

}  // namespace

CIFilterToConversionFormatter::CIFilterToConversionFormatter() = default;

CIFilterToConversionFormatter::~CIFilterToConversionFormatter() = default;

const CharFormat& CIFilterToConversionFormatter::defaultCharFormat()
{
    static const CharFormat format = makeDefaultCharFormat();
    return format;
}

void CIFilterToConversionFormatter::onText(const char* text, std::int32_t length)
{
    flushPendingFields();
    m_formatter->addText(text, length);
}

void CIFilterToConversionFormatter::onProperty(const char* name, const char* value)
{
    m_pendingFields.addPair(name, value);
}

void CIFilterToConversionFormatter::onEndOfChapter()
{
    flushPendingFields();
    m_formatter->addPageBreak();
}

void CIFilterToConversionFormatter::onEndOfParagraph()
{
    flushPendingFields();
    m_formatter->closeParagraph();
}

void CIFilterToConversionFormatter::onEndOfSentence()
{
    m_formatter->addLineBreaks(1);
}

void CIFilterToConversionFormatter::onEndOfWord()
{
    // The filter says a word ends here; its text may not carry the blank.
    m_formatter->addWordBreak();
}

void CIFilterToConversionFormatter::onBeginParse()
{
    m_formatter->startDocument(true);
    m_formatter->setCharFormat(defaultCharFormat());
}

// The inherited parse() calls onBeginParse() but not this, so finishing the document takes a
// separate call.
void CIFilterToConversionFormatter::onEndParse()
{
    flushPendingFields();
    m_formatter->finishDocument(true);
    m_formatter->currentWriter()->flushOutput();
}

bool CIFilterToConversionFormatter::parse()
{
    const bool result = CIFilterClient::parse();
    // Properties after the last text have no later event to push them out.
    flushPendingFields();
    return result;
}

void CIFilterToConversionFormatter::flushPendingFields()
{
    // Leaving early keeps ordinary text free of the extra line break and format reset below.
    if (m_pendingFields.count() == 0) return;
    m_formatter->addFieldBlock(m_pendingFields);
    m_pendingFields.clear();
    m_formatter->addLineBreaks(1);
    // Text after the block starts again in the default format, whatever the block used.
    m_formatter->setCharFormat(defaultCharFormat());
}
