// Element names against two XML readers that differ in the names they take:
// expat (the names of XML 1.0's fourth edition) and libxml2 (the fifth
// edition's). For every BMP code point and a sample above it, as the first
// and as a later character of a field name, the writer keeps the character
// exactly when both readers take it there, and what it writes both read.
#include <gtest/gtest.h>

#include <expat.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <string>
#include <vector>

#include "WriterTesting.h"
#include "converter/posix/Libxml2Error.h"
#include "text/Utf8Encoder.h"
#include "writers/CXmlTextWriter.h"

namespace {

// Whether expat reads the document, and the name of its first element.
bool expatReads(const std::string& xml, std::string* rootName = nullptr)
{
    XML_Parser parser = XML_ParserCreate("UTF-8");
    std::string first;
    XML_SetUserData(parser, &first);
    XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
        std::string& seen = *static_cast<std::string*>(data);
        if (seen.empty()) seen = name;
    });
    const bool read = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    if (rootName != nullptr) *rootName = first;
    return read;
}

bool libxml2Reads(const std::string& xml, std::string& rootName)
{
    const xmlDocPtr document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "name.xml", "UTF-8",
                                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (document == nullptr) return false;
    const xmlNodePtr root = xmlDocGetRootElement(document);
    rootName = root != nullptr ? reinterpret_cast<const char*>(root->name) : "";
    xmlFreeDoc(document);
    return true;
}

// Both readers read an element of exactly this name (":" aside: names keep
// none, since namespace-aware readers take names apart there).
bool bothTakeName(const std::string& name)
{
    if (name.find(':') != std::string::npos) return false;
    const std::string xml = "<" + name + "/>";
    std::string read;
    if (!expatReads(xml, &read) || read != name) return false;
    return libxml2Reads(xml, read) && read == name;
}

std::string utf8Of(std::uint32_t code)
{
    char bytes[4];
    return std::string(bytes, static_cast<std::size_t>(encodeUtf8(code, bytes)));
}

WideText unitsOf(std::uint32_t code)
{
    if (code < 0x10000) return WideText(1, static_cast<WCHAR>(code));
    const std::uint32_t v = code - 0x10000;
    return WideText{static_cast<WCHAR>(0xD800 + (v >> 10)), static_cast<WCHAR>(0xDC00 + (v & 0x3FF))};
}

// The element name the writer makes of a field name.
std::string elementName(const WideText& fieldName)
{
    const std::string tag =
        render<CXmlTextWriter>([&](CXmlTextWriter& w) { w.beginField(fieldName.c_str(), false); });
    return tag.substr(2, tag.size() - 4);  // "\n<" name ">\n"
}

std::vector<std::uint32_t> codePoints()
{
    std::vector<std::uint32_t> codes;
    for (std::uint32_t c = 1; c <= 0xFFFF; ++c) codes.push_back(c);
    for (std::uint32_t c :
         {0x10000u, 0x1D400u, 0x1F341u, 0x20000u, 0x2FA1Du, 0xE0001u, 0xEFFFFu, 0xF0000u, 0x10FFFFu})
        codes.push_back(c);
    return codes;
}

struct Position {
    const char* name;
    std::string before;  // the name's characters before the one tested
};

class XmlNameReaders : public testing::TestWithParam<Position> {};

TEST_P(XmlNameReaders, KeepExactlyWhatBothReadersTake)
{
    const std::string before = GetParam().before;
    std::string written = "<document>";
    int mismatches = 0;
    for (std::uint32_t code : codePoints()) {
        WideText fieldName(before.begin(), before.end());
        fieldName += unitsOf(code);
        const std::string name = elementName(fieldName);
        written += "<" + name + "/>";
        const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
        const std::string raw = before + utf8Of(code);
        const bool taken = !surrogate && bothTakeName(raw);
        if ((name == raw) != taken && ++mismatches <= 20)
            ADD_FAILURE() << std::hex << "U+" << code
                          << (taken ? " both readers take, yet it became " : " kept as ") << name;
    }
    written += "</document>";
    EXPECT_EQ(mismatches, 0);
    EXPECT_TRUE(expatReads(written));
    EXPECT_EQ(libxml2Error(written), "");
}

INSTANTIATE_TEST_SUITE_P(EveryCodePoint, XmlNameReaders,
                         testing::Values(Position{"First", ""}, Position{"Later", "a"}),
                         [](const testing::TestParamInfo<Position>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
