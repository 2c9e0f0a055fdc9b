// A formatter whose current writer is a RecordingWriter, with its internal
// table operations open to the tests.
#pragma once

#include <string>

#include "RecordingWriter.h"
#include "converter/CConversionFormatter.h"

class RecordedFormatter : public CConversionFormatter {
public:
    // htmlFamily: whether the writer takes the HTML rules for text in tables.
    explicit RecordedFormatter(bool htmlFamily = true) : m_htmlFamily(htmlFamily)
    {
        leaveStringMode();
        record();
    }

    // Back to the recording writer, e.g. after setOutputFormat.
    void record() { useWriter(&writer, m_htmlFamily); }

    using CConversionFormatter::addEmptyCell;
    using CConversionFormatter::addWideText;
    using CConversionFormatter::closeCell;
    using CConversionFormatter::closeRow;
    using CConversionFormatter::closeTable;
    using CConversionFormatter::openCell;
    using CConversionFormatter::openTable;

    RecordingWriter writer;

private:
    bool m_htmlFamily;
};

// How the recording writer logs a character format.
inline std::string formatCall(int size, const char* font, int bold = 0, int r = 0, int g = 0, int b = 0,
                              int hasColor = 0, int hidden = 0)
{
    return "beginCharFormat size=" + std::to_string(size) + " font=" + font + " b=" + std::to_string(bold) +
           " i=0 u=0 hidden=" + std::to_string(hidden) + " rgb=" + std::to_string(r) + "," +
           std::to_string(g) + "," + std::to_string(b) + "/" + std::to_string(hasColor) + " first=1";
}
