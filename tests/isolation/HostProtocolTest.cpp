// The wire protocol's fields: every variant type the property text knows,
// vectors included, comes back from a frame with the same text, other types
// as nothing; forged values refused, vectors cut to their bounds; a chunk
// record with its property name or id; readers that refuse to read past a
// payload or a bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ifilter/PropertyText.h"
#include "isolation/HostProtocol.h"
#include "text/DInlineString.h"

namespace {

using host_protocol::CHostMessageReader;
using host_protocol::CHostMessageWriter;
using host_protocol::Kind;

// The label ends up in the test's name, so it has to be unique in the table and made of letters,
// digits or underscores. The value is copied shallowly: a string case holds only a pointer to one
// of the static arrays below and owns nothing.
struct ValueCase {
    const char* label;
    PROPVARIANT value;
};

// Copies all eight bytes over the union, and a narrower member then reads the low ones: -5 leaves
// 0xFB for VT_I1, and -1 leaves 0xFFFF, VARIANT_TRUE, for VT_BOOL. This relies on little-endian
// order.
PROPVARIANT scalar(VARTYPE type, std::int64_t bits)
{
    PROPVARIANT value;
    // The copy below fills only eight bytes of the union; the zeroes matter for larger members
    // such as the blob, whose size and pointer must both be empty.
    std::memset(&value, 0, sizeof value);
    value.vt = type;
    std::memcpy(&value.hVal, &bits, sizeof bits);
    return value;
}

// The string pointers of the union share their storage, so setting pszVal serves VT_LPWSTR and
// VT_BSTR too. The pointer stays borrowed, so such a value must not go to PropVariantClear.
PROPVARIANT text(VARTYPE type, void* pointer)
{
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    value.vt = type;
    value.pszVal = static_cast<char*>(pointer);
    return value;
}

WCHAR wideText[] = {'C', 'a', 'f', 0xE9, 0xD83D, 0xDE00, 0};
char narrowText[] = "Caf\xE9 8-bit";
WCHAR otherWide[] = {'B', 'o', 'b', 0};
char otherNarrow[] = "\xD0\x9F";

template <typename Counted, typename Element, std::size_t n>
PROPVARIANT vector(VARTYPE type, Counted PROPVARIANT::*member, Element (&elements)[n])
{
    PROPVARIANT value;
    std::memset(&value, 0, sizeof value);
    value.vt = static_cast<VARTYPE>(VT_VECTOR | type);
    (value.*member).cElems = static_cast<ULONG>(n);
    (value.*member).pElems = elements;
    return value;
}

char signedBytes[] = {-5, 7};
BYTE bytes[] = {250, 0, 1};
short shorts[] = {-300, 300};
VARIANT_BOOL bools[] = {VARIANT_TRUE, VARIANT_FALSE};
USHORT unsignedShorts[] = {65535};
ULONG longs[] = {0xFFFFFFFF, 70000};
LARGE_INTEGER hugeNumbers[2];
ULARGE_INTEGER unsignedHugeNumbers[1];
FILETIME times[2] = {{0x12345678, 0x01CBA9D2}, {0xFFFFFFFF, 0xFFFFFFFF}};
BSTR basicTexts[] = {wideText, nullptr, otherWide};
LPWSTR wideTexts[] = {wideText, nullptr, otherWide};
LPSTR narrowTexts[] = {narrowText, nullptr, otherNarrow};
PROPVARIANT variants[6];

PROPVARIANT variantVector()
{
    std::memset(variants, 0, sizeof variants);
    variants[0] = text(VT_LPWSTR, wideText);
    variants[1] = scalar(VT_R8, 0x400921FB54442D18);
    variants[2] = scalar(VT_I8, -9);
    variants[3] = vector(VT_LPWSTR, &PROPVARIANT::calpwstr, wideTexts);
    variants[4] = text(VT_LPSTR, narrowText);
    variants[5] = scalar(VT_BLOB, 0);
    return vector(VT_VARIANT, &PROPVARIANT::capropvar, variants);
}

PROPVARIANT hugeVector()
{
    hugeNumbers[0].QuadPart = -1234567890123;
    hugeNumbers[1].QuadPart = 5;
    return vector(VT_I8, &PROPVARIANT::cah, hugeNumbers);
}

PROPVARIANT unsignedHugeVector()
{
    unsignedHugeNumbers[0].QuadPart = ~0ULL;
    return vector(VT_UI8, &PROPVARIANT::cauh, unsignedHugeNumbers);
}

PROPVARIANT withoutElements(VARTYPE type, ULONG count)
{
    PROPVARIANT value = scalar(static_cast<VARTYPE>(VT_VECTOR | type), 0);
    value.cal.cElems = count;
    return value;
}

// The text is copied into the returned string before the inline buffer goes out of scope.
std::string rendered(const PROPVARIANT* value)
{
    DString80 out;
    propVariantText(value, out);
    return out.text();
}

class ValueRoundTrip : public ::testing::TestWithParam<ValueCase> {};

// Compares the rendered texts and not the bytes of the two variants, so a type that renders as
// nothing may come back as another value that renders as nothing.
TEST_P(ValueRoundTrip, RendersAsTheFiltersOwn)
{
    const PROPVARIANT& original = GetParam().value;
    CHostMessageWriter writer;
    writer.begin(Kind::value);
    host_protocol::putValue(writer, &original);
    const unsigned char* frame = writer.frame();
    // The reader is given the payload alone: it starts behind the header, and payloadBytes does
    // not count the header.
    CHostMessageReader reader(frame + host_protocol::headerBytes, writer.payloadBytes());
    PROPVARIANT* copy = nullptr;
    ASSERT_TRUE(host_protocol::getValue(reader, copy));
    // Bytes left over here would be taken for the next field in a longer payload, so getValue must
    // consume exactly what putValue wrote.
    EXPECT_TRUE(reader.atEnd());
    // A value of an unsupported type still comes back as a variant; a null pointer is kept for a
    // value that was absent.
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(rendered(copy), rendered(&original));
    // What the copy's members own is freed first, then the variant itself, which is an allocation
    // of its own. The original is left alone, as its strings are static.
    PropVariantClear(copy);
    CoTaskMemFree(copy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ValueRoundTrip,
    ::testing::Values(
        ValueCase{"I1", scalar(VT_I1, -5)}, ValueCase{"UI1", scalar(VT_UI1, 250)},
        ValueCase{"I2", scalar(VT_I2, -300)}, ValueCase{"Bool", scalar(VT_BOOL, -1)},
        ValueCase{"UI2", scalar(VT_UI2, 65535)}, ValueCase{"I4", scalar(VT_I4, -70000)},
        ValueCase{"UI4", scalar(VT_UI4, 0xFFFFFFFF)}, ValueCase{"Int", scalar(VT_INT, 12)},
        ValueCase{"UInt", scalar(VT_UINT, 13)}, ValueCase{"I8", scalar(VT_I8, -1234567890123)},
        ValueCase{"UI8", scalar(VT_UI8, 1234567890123)},
        ValueCase{"FileTime", scalar(VT_FILETIME, 129383024030000000)},
        ValueCase{"Lpwstr", text(VT_LPWSTR, wideText)}, ValueCase{"Bstr", text(VT_BSTR, wideText)},
        ValueCase{"Lpstr", text(VT_LPSTR, narrowText)}, ValueCase{"NullLpwstr", text(VT_LPWSTR, nullptr)},
        ValueCase{"NullLpstr", text(VT_LPSTR, nullptr)}, ValueCase{"Blob", scalar(VT_BLOB, 0)},
        ValueCase{"Stream", scalar(VT_STREAM, 0)}, ValueCase{"StreamedObject", scalar(VT_STREAMED_OBJECT, 0)},
        ValueCase{"DoubleIsNothing", scalar(VT_R8, 0x400921FB54442D18)},
        ValueCase{"EmptyIsNothing", scalar(VT_EMPTY, 0)},
        ValueCase{"VectorI1", vector(VT_I1, &PROPVARIANT::cac, signedBytes)},
        ValueCase{"VectorUI1", vector(VT_UI1, &PROPVARIANT::caub, bytes)},
        ValueCase{"VectorI2", vector(VT_I2, &PROPVARIANT::cai, shorts)},
        ValueCase{"VectorBool", vector(VT_BOOL, &PROPVARIANT::cabool, bools)},
        ValueCase{"VectorUI2", vector(VT_UI2, &PROPVARIANT::caui, unsignedShorts)},
        ValueCase{"VectorUI4", vector(VT_UI4, &PROPVARIANT::caul, longs)},
        ValueCase{"VectorI8", hugeVector()}, ValueCase{"VectorUI8", unsignedHugeVector()},
        ValueCase{"VectorFileTime", vector(VT_FILETIME, &PROPVARIANT::cafiletime, times)},
        ValueCase{"VectorBstr", vector(VT_BSTR, &PROPVARIANT::cabstr, basicTexts)},
        ValueCase{"VectorLpwstr", vector(VT_LPWSTR, &PROPVARIANT::calpwstr, wideTexts)},
        ValueCase{"VectorLpstr", vector(VT_LPSTR, &PROPVARIANT::calpstr, narrowTexts)},
        ValueCase{"VectorVariant", variantVector()}, ValueCase{"VectorEmpty", withoutElements(VT_LPWSTR, 0)},
        ValueCase{"VectorCountWithoutElements", withoutElements(VT_I4, 3)},
        ValueCase{"VectorOfDoublesIsNothing", withoutElements(VT_R8, 0)}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(HostProtocolValue, AbsentStaysAbsent)
{
    CHostMessageWriter writer;
    writer.begin(Kind::value);
    host_protocol::putValue(writer, nullptr);
    CHostMessageReader absent(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    PROPVARIANT* copy = reinterpret_cast<PROPVARIANT*>(&writer);
    ASSERT_TRUE(host_protocol::getValue(absent, copy));
    EXPECT_EQ(copy, nullptr);
}

// A host's value frame as it might forge it: the library refuses it whole
// and keeps nothing it built (the sanitizer builds report a leak).
struct ForgedCase {
    const char* label;
    std::vector<std::uint32_t> words;
};

class ForgedValue : public ::testing::TestWithParam<ForgedCase> {};

TEST_P(ForgedValue, IsRefused)
{
    CHostMessageWriter writer;
    writer.begin(Kind::value);
    for (std::uint32_t word : GetParam().words) writer.putU32(word);
    CHostMessageReader reader(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    PROPVARIANT* copy = reinterpret_cast<PROPVARIANT*>(&writer);
    EXPECT_FALSE(host_protocol::getValue(reader, copy));
    EXPECT_EQ(copy, nullptr);
}

constexpr std::uint32_t lpwstrVector = VT_VECTOR | VT_LPWSTR;
constexpr std::uint32_t variantVectorType = VT_VECTOR | VT_VARIANT;

INSTANTIATE_TEST_SUITE_P(
    Table, ForgedValue,
    ::testing::Values(
        ForgedCase{"VectorOfDoubles", {1, VT_VECTOR | VT_R8, 0}},
        ForgedCase{"VectorOfInts", {1, VT_VECTOR | VT_INT, 0}}, ForgedCase{"Array", {1, VT_ARRAY | VT_I4, 0}},
        ForgedCase{"MoreElementsThanTheBound", {1, VT_VECTOR | VT_I4, host_protocol::maxVectorElements + 1}},
        ForgedCase{"MoreElementsThanThePayload", {1, VT_VECTOR | VT_I4, 3, 1, 0, 2, 0}},
        ForgedCase{"TextsCutShort", {1, lpwstrVector, 3, 1, 2, 0x00620061, 1, 5, 0x00640063}},
        ForgedCase{"TextPresenceNotAFlag", {1, lpwstrVector, 1, 2}},
        ForgedCase{"VariantHoldingAVector", {1, variantVectorType, 2, VT_I4, 1, 0, lpwstrVector, 0}},
        ForgedCase{"VariantOfAnUnknownType", {1, variantVectorType, 1, 0x10000 | VT_I4, 1, 0}},
        ForgedCase{"VariantTextCutShort", {1, variantVectorType, 2, VT_LPSTR, 1, 9, 0x61616161}}),
    [](const ::testing::TestParamInfo<ForgedCase>& info) { return std::string(info.param.label); });

// A host cuts what passes the bounds: elements past maxVectorElements, and
// texts past the payload's room, the last one cut where it stops fitting.
TEST(HostProtocolValue, VectorsAreCutToTheirBounds)
{
    std::vector<ULONG> many(host_protocol::maxVectorElements + 5, 7);
    PROPVARIANT numbers = scalar(VT_VECTOR | VT_UI4, 0);
    numbers.caul.cElems = static_cast<ULONG>(many.size());
    numbers.caul.pElems = many.data();
    CHostMessageWriter writer;
    writer.begin(Kind::value);
    host_protocol::putValue(writer, &numbers);
    CHostMessageReader numbersReader(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    PROPVARIANT* copy = nullptr;
    ASSERT_TRUE(host_protocol::getValue(numbersReader, copy));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->caul.cElems, host_protocol::maxVectorElements);
    EXPECT_EQ(copy->caul.pElems[host_protocol::maxVectorElements - 1], 7u);
    PropVariantClear(copy);
    CoTaskMemFree(copy);

    // Three texts of 6 MiB each: two whole, and the start of the third.
    const std::size_t units = 3u << 20;
    std::vector<std::basic_string<WCHAR>> texts(3, std::basic_string<WCHAR>(units, 'x'));
    LPWSTR pointers[] = {&texts[0][0], &texts[1][0], &texts[2][0]};
    const PROPVARIANT large = vector(VT_LPWSTR, &PROPVARIANT::calpwstr, pointers);
    writer.begin(Kind::value);
    host_protocol::putValue(writer, &large);
    EXPECT_LE(writer.payloadBytes(), host_protocol::maxPayloadBytes);
    CHostMessageReader textsReader(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    ASSERT_TRUE(host_protocol::getValue(textsReader, copy));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->calpwstr.cElems, 3u);
    EXPECT_EQ(std::basic_string<WCHAR>(copy->calpwstr.pElems[0]).size(), units);
    EXPECT_EQ(std::basic_string<WCHAR>(copy->calpwstr.pElems[1]).size(), units);
    const std::size_t cut = std::basic_string<WCHAR>(copy->calpwstr.pElems[2]).size();
    EXPECT_GT(cut, 0u);
    EXPECT_LT(cut, units);
    EXPECT_GT(writer.payloadBytes(), host_protocol::maxPayloadBytes - 128);
    PropVariantClear(copy);
    CoTaskMemFree(copy);
}

TEST(HostProtocolChunk, TheRecordComesBackWithItsNameOrId)
{
    STAT_CHUNK chunk;
    std::memset(&chunk, 0, sizeof chunk);
    chunk.idChunk = 7;
    chunk.breakType = CHUNK_EOP;
    chunk.flags = CHUNK_VALUE;
    chunk.locale = 1033;
    chunk.attribute.guidPropSet = {
        0xD5CDD505, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}};
    chunk.attribute.psProperty.ulKind = PRSPEC_LPWSTR;
    chunk.attribute.psProperty.lpwstr = reinterpret_cast<LPOLESTR>(wideText);
    // The ids and lengths 7, 8, 9 and 10 all differ, so two fields swapped between writer and
    // reader would show.
    chunk.idChunkSource = 8;
    chunk.cwcStartSource = 9;
    chunk.cwcLenSource = 10;
    CHostMessageWriter writer;
    writer.begin(Kind::chunk);
    host_protocol::putChunk(writer, FILTER_E_ACCESS, chunk);
    CHostMessageReader reader(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    // Left uninitialized: what is checked below has to come from getChunk.
    STAT_CHUNK copy;
    WCHAR name[16];
    // Starts as success, so the failure code expected below must have travelled in the frame.
    HRESULT result = S_OK;
    ASSERT_TRUE(host_protocol::getChunk(reader, result, copy, name, 16));
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(result, FILTER_E_ACCESS);
    EXPECT_EQ(copy.idChunk, 7u);
    EXPECT_EQ(copy.breakType, CHUNK_EOP);
    EXPECT_EQ(copy.flags, CHUNK_VALUE);
    EXPECT_EQ(copy.locale, 1033u);
    EXPECT_TRUE(IsEqualGUID(copy.attribute.guidPropSet, chunk.attribute.guidPropSet));
    ASSERT_EQ(copy.attribute.psProperty.ulKind, PRSPEC_LPWSTR);
    // The size takes in the terminator, 7 units or 14 bytes, so a name that came back unterminated
    // fails too.
    EXPECT_EQ(std::memcmp(copy.attribute.psProperty.lpwstr, wideText, sizeof wideText), 0);
    EXPECT_EQ(copy.idChunkSource, 8u);
    EXPECT_EQ(copy.cwcStartSource, 9u);
    EXPECT_EQ(copy.cwcLenSource, 10u);
    // A name longer than the room given does not read.
    CHostMessageReader small(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    EXPECT_FALSE(host_protocol::getChunk(small, result, copy, name, 4));

    // The name and the id share a union, so the kind has to change together with the member that
    // is set.
    chunk.attribute.psProperty.ulKind = PRSPEC_PROPID;
    chunk.attribute.psProperty.propid = 2;
    writer.begin(Kind::chunk);
    host_protocol::putChunk(writer, S_OK, chunk);
    CHostMessageReader byId(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    ASSERT_TRUE(host_protocol::getChunk(byId, result, copy, name, 16));
    EXPECT_EQ(copy.attribute.psProperty.propid, 2u);
}

TEST(HostProtocolReader, RefusesToReadPastThePayloadOrABound)
{
    // A little-endian count of 3, followed by only two UTF-16 units.
    const unsigned char bytes[] = {3, 0, 0, 0, 'a', 0, 'b', 0};
    CHostMessageReader units(bytes, sizeof bytes);
    WCHAR out[4];
    std::uint32_t count = 0;
    EXPECT_FALSE(units.getUnits(out, 4, count));  // 3 units claimed, 2 there
    EXPECT_TRUE(units.failed());
    // Four bytes hold just the count, 3, which is above the bound of 2.
    CHostMessageReader bounded(bytes, 4);
    const char* counted = nullptr;
    EXPECT_FALSE(bounded.getCounted(counted, 2, count));  // over the bound
    CHostMessageReader word(bytes, 3);
    std::uint32_t value = 0;
    EXPECT_FALSE(word.getU32(value));
    // A refused read must not look like a payload that was read to its end.
    EXPECT_FALSE(word.atEnd());

    // The kind fills the first four bytes, low byte first, and the length the next four.
    unsigned char header[host_protocol::headerBytes] = {103, 0, 0, 0, 0, 0, 0, 0};
    std::uint32_t kind = 0, length = 0;
    // The limit itself is still allowed: one byte more is refused, exactly maxPayloadBytes passes.
    std::uint32_t over = host_protocol::maxPayloadBytes + 1;
    std::memcpy(header + 4, &over, 4);
    EXPECT_FALSE(host_protocol::readHeader(header, kind, length));
    std::uint32_t most = host_protocol::maxPayloadBytes;
    std::memcpy(header + 4, &most, 4);
    EXPECT_TRUE(host_protocol::readHeader(header, kind, length));
    EXPECT_EQ(kind, 103u);
    EXPECT_EQ(length, most);
}

}  // namespace
