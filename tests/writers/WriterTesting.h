// Runs writer events into a string sink and returns the bytes; cases for
// parameterised tables.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "io/CWriterToString_Deprecated.h"
#include "support/TextBytes.h"
#include "writers/CharFormat.h"
#include "writers/ParagraphFormat.h"

template <class Writer>
using WriterEvents = std::function<void(Writer&)>;

template <class Writer>
std::string render(const WriterEvents<Writer>& events)
{
    CWriterToString_Deprecated sink;
    Writer writer;
    writer.setSink(&sink);
    events(writer);
    return bytesOf(sink.collected());
}

template <class Writer>
struct WriterCase {
    const char* name;
    WriterEvents<Writer> events;
    std::string expected;
};

template <class Writer>
void PrintTo(const WriterCase<Writer>& c, std::ostream* os)
{
    *os << c.name;
}

struct CaseName {
    template <class Param>
    std::string operator()(const testing::TestParamInfo<Param>& info) const
    {
        return info.param.name;
    }
};

// Compares bytes and shows both sides readably.
inline testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected)
{
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "\n  actual:   " << hexOf(actual) << "\n  expected: " << hexOf(expected)
           << "\n  actual text: " << actual;
}

#define EXPECT_BYTES(actual, expected) EXPECT_TRUE(sameBytes((actual), (expected)))

// Events that any writer takes; each converts to the WriterEvents of its writer.

// A paragraph begun with a format that fill sets up from zero.
template <class Fill>
auto paragraph(Fill fill)
{
    return [fill](auto& w) {
        ParagraphFormat p{};
        fill(p);
        w.beginParagraph(&p);
    };
}

// A character run begun with a format that fill sets up from zero.
template <class Fill>
auto charFormat(Fill fill)
{
    return [fill](auto& w) {
        CharFormat f{};
        fill(f);
        w.beginCharFormat(&f);
    };
}

// One UTF-16 unit through writeChar.
inline auto unit(WCHAR c)
{
    return [c](auto& w) { w.writeChar(c); };
}
