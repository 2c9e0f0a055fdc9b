// Runs writer events into a string sink and returns the bytes; cases for
// parameterised tables.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "io/CWriterToString_Deprecated.h"
#include "support/TextBytes.h"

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
    return testing::AssertionFailure() << "\n  actual:   " << hexOf(actual) << "\n  expected: "
                                       << hexOf(expected) << "\n  actual text: " << actual;
}

#define EXPECT_BYTES(actual, expected) EXPECT_TRUE(sameBytes((actual), (expected)))
