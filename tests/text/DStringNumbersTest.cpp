/*
 * Checks the text that the string class appends for integers, hex, floating point, grouped digits,
 * dates and times. One parameterized test runs every case: it calls the case's function on a
 * string that already has content and compares the bytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "support/TextBytes.h"
#include "text/DInlineString.h"

namespace {

// The format is a plain function pointer, so the lambdas in the table cannot capture anything;
// constants they use must be reachable without it.
struct NumberCase {
    const char* name;
    void (*format)(DString&);
    const char* expected;
};

class DStringNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DStringNumbers, AppendTheExpectedText)
{
    DString80 s;
    // The leading "=" shows that a formatter appends and does not overwrite what is there.
    s.append("=");
    GetParam().format(s);
    EXPECT_EQ(bytesOf(s), std::string("=") + GetParam().expected);
}

// Its magnitude does not fit in a signed 64-bit integer, so a formatter that merely negates the
// value would overflow.
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// A padding width is a minimum: 123 at width 2 stays whole, while width 64 appends nothing. The 70
// characters of "%070.1f" are cut to the first 62, all zeros, losing the "1.0". Hex groups hold
// four digits counted from the right, so 0x12345 gives "1 2345". appendHex() shows -1 as its
// 32-bit pattern, whereas appendHexGrouped() writes a minus sign and the magnitude. Case names
// become test names, so they must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DStringNumbers,
    ::testing::Values(
        NumberCase{"IntNegative", [](DString& s) { s.appendInt(-42); }, "-42"},
        NumberCase{"IntMin", [](DString& s) { s.appendInt(std::numeric_limits<std::int32_t>::min()); },
                   "-2147483648"},
        NumberCase{"Int64Min", [](DString& s) { s.appendInt64(int64Min); }, "-9223372036854775808"},
        NumberCase{"UIntMax", [](DString& s) { s.appendUInt(4294967295u); }, "4294967295"},
        NumberCase{"HexOfMinusOne", [](DString& s) { s.appendHex(-1); }, "ffffffff"},
        NumberCase{"HexLowerCase", [](DString& s) { s.appendHex(0xABC); }, "abc"},
        NumberCase{"ZeroPadded", [](DString& s) { s.appendZeroPadded(7, 2); }, "07"},
        NumberCase{"ZeroPaddedNotCut", [](DString& s) { s.appendZeroPadded(123, 2); }, "123"},
        NumberCase{"ZeroPaddedWidth64", [](DString& s) { s.appendZeroPadded(5, 64); }, ""},
        NumberCase{"ZeroPaddedWidth0", [](DString& s) { s.appendZeroPadded(0, 0); }, "0"},
        NumberCase{"DoubleDefault", [](DString& s) { s.appendDouble(1.5, nullptr); }, "1.5"},
        NumberCase{"DoubleFormat", [](DString& s) { s.appendDouble(3.14159, "%.2f"); }, "3.14"},
        NumberCase{"DoubleCutTo62", [](DString& s) { s.appendDouble(1.0, "%070.1f"); },
                   "00000000000000000000000000000000000000000000000000000000000000"},
        NumberCase{"Grouped", [](DString& s) { s.appendGrouped(1234567); }, "1,234,567"},
        NumberCase{"GroupedNegative", [](DString& s) { s.appendGrouped(-1234); }, "-1,234"},
        NumberCase{"GroupedShort", [](DString& s) { s.appendGrouped(999); }, "999"},
        NumberCase{"GroupedZero", [](DString& s) { s.appendGrouped(0); }, "0"},
        NumberCase{"GroupedMin", [](DString& s) { s.appendGrouped(int64Min); }, "-9,223,372,036,854,775,808"},
        NumberCase{"GroupedLongSeparator", [](DString& s) { s.appendGrouped(1000000, "'_"); }, "1'_000'_000"},
        NumberCase{"HexGrouped", [](DString& s) { s.appendHexGrouped(0x12345, " "); }, "1 2345"},
        NumberCase{"HexGroupedAddress", [](DString& s) { s.appendHexGrouped(0x7ffbe900, " "); }, "7ffb e900"},
        NumberCase{"HexGroupedNegative", [](DString& s) { s.appendHexGrouped(-0x10000); }, "-1,0000"},
        NumberCase{"Date", [](DString& s) { s.appendDate(2011, 3, 4, '-'); }, "2011-03-04"},
        NumberCase{"DateOtherSeparator", [](DString& s) { s.appendDate(987, 12, 31, '/'); }, "0987/12/31"},
        NumberCase{"Time", [](DString& s) { s.appendTime(12, 5, 9); }, "12:05:09"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
