// One instance of every writer the formatter can select, by name, for the
// tests and fuzz targets that hold all of them to the same promise.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "writers/CAnsiTextWriter.h"
#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUnformattedHtmlWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"

struct WriterKind {
    const char* name;
    std::function<std::unique_ptr<ITextWriter>()> make;
};

inline void PrintTo(const WriterKind& kind, std::ostream* os)
{
    *os << kind.name;
}

inline const std::vector<WriterKind>& everyWriter()
{
    static const std::vector<WriterKind> writers = {
        {"Utf8", [] { return std::make_unique<CUtf8TextWriter>(); }},
        {"Utf8Fields", [] { return std::make_unique<CUtf8FTextWriter>(); }},
        {"Html", [] { return std::make_unique<CHtmlTextWriter>(); }},
        {"HtmlPlainWhitespace",
         []() -> std::unique_ptr<ITextWriter> {
             auto writer = std::make_unique<CHtmlTextWriter>();
             writer->setPlainWhitespace(true);
             return writer;
         }},
        {"Fpml", [] { return std::make_unique<CFpmlTextWriter>(); }},
        {"Rtf", [] { return std::make_unique<CRtfTextWriter>(); }},
        {"InternalRtf", [] { return std::make_unique<CInternalRtfTextWriter>(); }},
        {"Xml", [] { return std::make_unique<CXmlTextWriter>(); }},
        {"Ansi", [] { return std::make_unique<CAnsiTextWriter>(); }},
        {"UnformattedHtml", [] { return std::make_unique<CUnformattedHtmlWriter>(); }},
    };
    return writers;
}
