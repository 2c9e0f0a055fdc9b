// The chunk-script filter's values and its refusal of scripts it cannot read.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "filters/CChunkScriptFilter.h"
#include "ifilter/PropertyText.h"
#include "text/DInlineString.h"

namespace {

// The text of the value that the one-chunk script hands out.
std::string valueText(const std::string& valueLine)
{
    IFilter* filter = nullptr;
    EXPECT_EQ(CChunkScriptFilter::createFromText("chunk value none propid=2\n" + valueLine + "\n", &filter),
              S_OK);
    // EXPECT_EQ does not stop the function, so a refused script must leave here before the null
    // filter is used.
    if (filter == nullptr) return "<no filter>";
    STAT_CHUNK stat;
    // The value belongs to the current chunk, so the chunk has to be fetched first.
    EXPECT_EQ(filter->GetChunk(&stat), S_OK);
    PROPVARIANT* value = nullptr;
    EXPECT_EQ(filter->GetValue(&value), S_OK);
    DString80 text;
    propVariantText(value, text);
    std::string result(text.text(), static_cast<std::size_t>(text.length()));
    // The type number is added because different types can give the same text.
    if (value != nullptr) result += " vt=" + std::to_string(value->vt);
    PROPVARIANT* again = nullptr;
    // A chunk has a single value; a second request reports the end and leaves the pointer null.
    EXPECT_EQ(filter->GetValue(&again), FILTER_E_NO_MORE_VALUES);
    EXPECT_EQ(again, nullptr);
    // The caller owns the value: first what it refers to is freed, then the structure itself.
    PropVariantClear(value);
    CoTaskMemFree(value);
    filter->Release();
    return result;
}

struct ValueCase {
    const char* name;
    const char* line;
    const char* text;
};

class ChunkScriptValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ChunkScriptValue, HandsOutTheTypedValue)
{
    EXPECT_EQ(valueText(GetParam().line), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Types, ChunkScriptValue,
    ::testing::Values(
        ValueCase{"Lpwstr", "value LPWSTR A\\u00e9\\U0001F600", "A\xC3\xA9\xF0\x9F\x98\x80 vt=31"},
        ValueCase{"Bstr", "value BSTR b\\sc", "b c vt=8"},
        ValueCase{"LpstrBytes", "value LPSTR x\\x41", "xA vt=30"}, ValueCase{"I2", "value I2 -2", "-2 vt=2"},
        ValueCase{"I4", "value I4 0x7fffffff", "2147483647 vt=3"},
        ValueCase{"UI4", "value UI4 4294967295", "-1 vt=19"},
        ValueCase{"I8", "value I8 -9000000000", "-9000000000 vt=20"},
        ValueCase{"UI1", "value UI1 255", "255 vt=17"}, ValueCase{"BoolFalse", "value BOOL false", "0 vt=11"},
        ValueCase{"FileTimeTicks", "value FILETIME 129383468030000000", "2011-01-01 09:13:23Z vt=64"},
        ValueCase{"Blob", "value BLOB 3", "VT_BLOB vt=65"}, ValueCase{"R8", "value R8 1.5", " vt=5"},
        ValueCase{"Empty", "value EMPTY", " vt=0"}, ValueCase{"Stream", "value VT 66", "VT_STREAM vt=66"},
        ValueCase{"VectorLpwstr",
                  "value VECTOR LPWSTR\nelement Ann\nelement\nelement @null\nelement Bob\\sJ\\u00f6nes",
                  "Ann; Bob J\xC3\xB6nes vt=4127"},
        ValueCase{"VectorBstr", "value VECTOR BSTR\nelement a\nelement b", "a; b vt=4104"},
        ValueCase{"VectorLpstr", "value VECTOR LPSTR\nelement Caf\\xE9\nelement x", "Caf\xC3\xA9; x vt=4126"},
        ValueCase{"VectorI4Repeated", "value VECTOR I4\nelement/repeat=3 -7\nelement 0x10",
                  "-7; -7; -7; 16 vt=4099"},
        ValueCase{"VectorI1", "value VECTOR I1\nelement -128\nelement 127", "-128; 127 vt=4112"},
        ValueCase{"VectorUI1", "value VECTOR UI1\nelement 255", "255 vt=4113"},
        ValueCase{"VectorI2", "value VECTOR I2\nelement -2", "-2 vt=4098"},
        ValueCase{"VectorUI2", "value VECTOR UI2\nelement 65535", "65535 vt=4114"},
        ValueCase{"VectorUI4", "value VECTOR UI4\nelement 4294967295", "-1 vt=4115"},
        ValueCase{"VectorI8", "value VECTOR I8\nelement -9000000000", "-9000000000 vt=4116"},
        ValueCase{"VectorUI8", "value VECTOR UI8\nelement 5", "5 vt=4117"},
        ValueCase{"VectorBool", "value VECTOR BOOL\nelement true\nelement false", "-1; 0 vt=4107"},
        ValueCase{"VectorFileTime", "value VECTOR FILETIME\nelement 2011-01-01T09:13:23Z\nelement 0",
                  "2011-01-01 09:13:23Z; 1601-01-01 00:00:00Z vt=4160"},
        ValueCase{"VectorVariant",
                  "value VECTOR VARIANT\nelement LPWSTR x\nelement R8 2.5\nelement I2 -3\nelement VT 4127\n"
                  "element BLOB 0\nelement LPSTR y",
                  "x; -3; VT_BLOB; y vt=4108"},
        ValueCase{"VectorWithoutElements", "value VECTOR LPWSTR", " vt=4127"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

class ChunkScriptRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(ChunkScriptRefused, AsAnUnknownFormat)
{
    // Starts as a non-null value that is never dereferenced, to prove that a refusal sets the
    // pointer to null.
    IFilter* filter = reinterpret_cast<IFilter*>(1);
    EXPECT_EQ(CChunkScriptFilter::createFromText(GetParam(), &filter), FILTER_E_UNKNOWNFORMAT);
    EXPECT_EQ(filter, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ChunkScriptRefused,
    ::testing::Values("bogus line\n", "text before any chunk\n", "chunk text none\ntext bad \\q escape\n",
                      "chunk text sideways\n", "chunk value none propid=x\n",
                      "chunk value none\nvalue NOPE 1\n", "chunk-error 0x1\n", "chunk-error E_FAIL x0\n",
                      "chunk text none\ntext/repeat=0 a\n", "chunk text none\ntext \xC3\n",
                      "crash nowhere null-write\n", "crash load sideways\n", "crash load raise\n",
                      "crash load raise 0x100000000\n", "crash init null-write now\n",
                      "crash get-text null-write\n", "crash get-value handled\n",
                      "crash get-chunk null-write\ntext after the crash\n",
                      "chunk text none\ntext/pieces=0 a\n", "chunk text none\ntext/pieces=often a\n",
                      "endless\n", "chunk text none\nendless\n", "endless now\nchunk text none\n",
                      "endless\nchunk text none\nendless\nchunk text none\n",
                      "endless\ncrash get-chunk handled\n",
                      "chunk value none\nvalue VECTOR INT\n", "chunk value none\nvalue VECTOR R8\n",
                      "chunk value none\nelement x\n", "chunk value none\nvalue LPWSTR a\nelement x\n",
                      "chunk value none\nvalue VECTOR I4\nelement nope\n",
                      "chunk value none\nvalue VECTOR I4\nelement/repeat=0 1\n",
                      "chunk value none\nvalue VECTOR I4\nelement/twice 1\n",
                      "chunk value none\nvalue VECTOR VARIANT\nelement NOPE 1\n"));

TEST(ChunkScriptLoad, ResultAndThrowAreTheScriptsChoice)
{
    IFilter* filter = nullptr;
    // The script names the result that creation must return, and no filter is handed out with it.
    EXPECT_EQ(CChunkScriptFilter::createFromText("load-result FILTER_E_PASSWORD\n", &filter),
              FILTER_E_PASSWORD);
    EXPECT_EQ(filter, nullptr);
    // The exception leaves createFromText itself, although a valid chunk comes first, and the
    // caller's pointer is still null afterwards.
    EXPECT_THROW(CChunkScriptFilter::createFromText("chunk text none\nload-throw\n", &filter),
                 std::exception);
    EXPECT_EQ(filter, nullptr);
}

// The filter's answers to the first calls a chunk loop makes: each chunk
// ("chunk 2", or its failure as hexadecimal), then its text pieces ("'ab'",
// "'' S_LAST" for a success other than S_OK) up to the one that ends it.
std::vector<std::string> answers(const std::string& script, int chunks)
{
    IFilter* filter = nullptr;
    std::vector<std::string> seen;
    if (CChunkScriptFilter::createFromText(script, &filter) != S_OK) return {"<no filter>"};
    for (int i = 0; i < chunks; ++i) {
        STAT_CHUNK stat;
        const HRESULT chunk = filter->GetChunk(&stat);
        char code[16];
        std::snprintf(code, sizeof code, "%08x", static_cast<unsigned>(chunk));
        seen.push_back(chunk == S_OK ? "chunk " + std::to_string(stat.idChunk) : code);
        if (chunk != S_OK) continue;
        for (int piece = 0; piece < 100; ++piece) {
            WCHAR units[1024];
            ULONG count = 1024;
            const HRESULT text = filter->GetText(&count, units);
            if (FAILED(text)) break;
            std::string piece8 = "'";
            for (ULONG k = 0; k < count; ++k) piece8 += static_cast<char>(units[k]);
            seen.push_back(piece8 + (text == S_OK ? "'" : "' S_LAST"));
        }
    }
    filter->Release();
    return seen;
}

using Answers = std::vector<std::string>;

TEST(ChunkScriptAnswers, UnavailableEmbeddingsAndLinksByName)
{
    EXPECT_EQ(answers("chunk-error FILTER_E_EMBEDDING_UNAVAILABLE x2\nchunk-error FILTER_E_LINK_UNAVAILABLE\n"
                      "chunk text none\ntext a\n",
                      5),
              (Answers{"80041707", "80041707", "80041708", "chunk 1", "'a'", "80041700"}));
}

TEST(ChunkScriptAnswers, PiecesHandOutTheTextOnItsOwnEachTime)
{
    EXPECT_EQ(answers("chunk text none\ntext/pieces=2 ab\ntext/pieces=3,result=FILTER_S_LAST_TEXT\n", 2),
              (Answers{"chunk 1", "'ab'", "'ab'", "'' S_LAST", "'' S_LAST", "'' S_LAST", "80041700"}));
}

TEST(ChunkScriptAnswers, EndlessPiecesNeverEndTheText)
{
    // The first 100 GetText calls, every one without units.
    Answers expected(101, "''");
    expected[0] = "chunk 1";
    EXPECT_EQ(answers("chunk text none\ntext/pieces=endless\n", 1), expected);
}

TEST(ChunkScriptAnswers, EndlessChunksStartOverAfterTheLast)
{
    EXPECT_EQ(answers("chunk text none\ntext once\nendless\nchunk text eop\ntext again\n"
                      "chunk-error FILTER_E_EMBEDDING_UNAVAILABLE\n",
                      6),
              (Answers{"chunk 1", "'once'", "chunk 2", "'again'", "80041707", "chunk 2", "'again'",
                       "80041707", "chunk 2", "'again'"}));
}

TEST(ChunkScriptAnswers, LinesAndWordsInEveryLayout)
{
    // CR LF and bare LF ends, a last line without one, indents, comments,
    // words apart by any white space; a text line keeps its spaces.
    EXPECT_EQ(answers("# a comment\r\n\t chunk \t text\v eop\f id=7\r\n\n  text  two  spaces \r\n"
                      "   # indented comment\ntext last",
                      2),
              (Answers{"chunk 7", "' two  spaces '", "'last'", "80041700"}));
}

}  // namespace
