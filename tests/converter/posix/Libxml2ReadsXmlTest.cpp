// libxml2, an XML parser of its own, reads the XML output of every golden
// document without an error; the faults the output once had are errors.
#include <string>

#include <gtest/gtest.h>

#include "ConvertedDocument.h"
#include "GoldenSources.h"
#include "Libxml2Error.h"
#include "ScriptFilterInstalled.h"

namespace {

constexpr std::int32_t xmlCode = 108;

class Libxml2ReadsXml : public testing::TestWithParam<GoldenSource> {
protected:
    ScriptFilterInstalled m_filter;
};

TEST_P(Libxml2ReadsXml, WithoutAnError)
{
    const std::string xml = convertFile(GetParam().path, xmlCode);
    EXPECT_EQ(libxml2Error(xml), "") << xml;
}

INSTANTIATE_TEST_SUITE_P(EveryDocument, Libxml2ReadsXml, testing::ValuesIn(goldenSources),
                         [](const testing::TestParamInfo<GoldenSource>& info) {
                             return goldenTestName(info.param, xmlCode);
                         });

struct XmlCase {
    const char* name;
    std::string xml;
};

void PrintTo(const XmlCase& c, std::ostream* os)
{
    *os << c.name;
}

class Libxml2Rejects : public testing::TestWithParam<XmlCase> {};

TEST_P(Libxml2Rejects, WhatTheOutputOnceHeld)
{
    EXPECT_NE(libxml2Error(GetParam().xml), "");
    EXPECT_EQ(libxml2Error("\n<document>\n<_1digit>\n\n</_1digit>\n&#128512;\n</document>\n"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Libxml2Rejects,
    testing::Values(XmlCase{"NameWithADigitFirst", "\n<document>\n<1digit>\n\n</1digit>\n</document>\n"},
                    XmlCase{"NameWithASemicolon", "\n<document>\n<a;b>\n\n</a;b>\n</document>\n"},
                    XmlCase{"EmptyName", "\n<document>\n<>\n\n</document>\n"},
                    XmlCase{"SurrogateReference", "\n<document>&#55357;</document>\n"}),
    [](const testing::TestParamInfo<XmlCase>& info) { return std::string(info.param.name); });

}  // namespace
