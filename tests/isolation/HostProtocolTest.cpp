// The wire protocol's fields: every variant type the property text knows
// comes back from a frame with the same text, other types as nothing; a
// chunk record with its property name or id; readers that refuse to read
// past a payload or a bound.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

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

// Six units and the terminator: ASCII, one accented letter, and a surrogate pair that must stay
// together through the frame.
WCHAR wideText[] = {'C', 'a', 'f', 0xE9, 0xD83D, 0xDE00, 0};
// The space after E9 also ends the hex escape, which would otherwise take in a following hex
// digit.
char narrowText[] = "Caf\xE9 8-bit";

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

// The negative numbers show a lost sign, while 65535 and 0xFFFFFFFF would turn into -1 if they
// were sign-extended. The null strings must survive without being read. The VT_R8 case has nonzero
// bits, so its empty text comes from the type and not from a zero value.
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
        ValueCase{"EmptyIsNothing", scalar(VT_EMPTY, 0)}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

TEST(HostProtocolValue, AbsentStaysAbsentAndAVectorIsRefused)
{
    CHostMessageWriter writer;
    writer.begin(Kind::value);
    host_protocol::putValue(writer, nullptr);
    CHostMessageReader absent(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    // Starts as some non-null address, so that the null below can only have been written by
    // getValue.
    PROPVARIANT* copy = reinterpret_cast<PROPVARIANT*>(&writer);
    ASSERT_TRUE(host_protocol::getValue(absent, copy));
    EXPECT_EQ(copy, nullptr);

    writer.begin(Kind::value);
    // Written by hand instead of through putValue: the word 1, then the type word 0x1003, which is
    // VT_VECTOR (0x1000) with VT_I4 (3).
    writer.putU32(1);
    writer.putU32(VT_VECTOR | VT_I4);
    CHostMessageReader vector(writer.frame() + host_protocol::headerBytes, writer.payloadBytes());
    EXPECT_FALSE(host_protocol::getValue(vector, copy));
    // A refused value leaves no pointer behind, so the caller has nothing to free after a failure.
    EXPECT_EQ(copy, nullptr);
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
