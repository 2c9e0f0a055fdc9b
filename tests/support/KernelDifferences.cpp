#include "support/KernelDifferences.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "text/DString.h"
#include "text/DWideString.h"
#include "text/UnicodeConversion.h"

namespace {

const std::string utf8Pieces[] = {
    std::string(1, '\0'), "a", " ", "\n", "\r", "~", "\x7F", "\r\n", "abcdefghijklmnopqrstuvwxyz012345",
    // Two bytes: the C1 range and its edges, Latin, Cyrillic, the last.
    "\xC2\x80", "\xC2\x9F", "\xC2\xA0", "\xC3\xA9", "\xD0\x96", "\xDF\xBF",
    "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80",
    // Three bytes: the first, CJK, around the surrogates, the last.
    "\xE0\xA0\x80", "\xE2\x82\xAC", "\xE4\xB8\xAD", "\xED\x9F\xBF", "\xEE\x80\x80", "\xEF\xBF\xBF",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99",
    // Four bytes: the first, an emoji, the last.
    "\xF0\x90\x80\x80", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF",
    // Ill-formed: continuation bytes alone, overlong forms, bytes that lead
    // nothing, encoded surrogates, beyond U+10FFFF, cut sequences.
    "\x80", "\xBF", "\xC0\x80", "\xC1\xBF", "\xE0\x80\x80", "\xE0\x9F\xBF", "\xF0\x80\x80\x80",
    "\xF0\x8F\xBF\xBF", "\xF5\x80\x80\x80", "\xF8\x88\x80\x80\x80", "\xFE", "\xFF", "\xED\xA0\x80",
    "\xED\xBF\xBF", "\xED\xA0\xBD\xED\xB8\x80", "\xF4\x90\x80\x80", "\xC2", "\xE4\xB8", "\xF0\x9F\x98",
    "\xC3\xC3", "\xE4\x41", "\xF0\x9F\x41"};

// Units by choice; 1 to 3 stand for runs.
const std::uint16_t utf16Pieces[] = {'a',    ' ',    '\n',   0x0000, 0x007F, 0x0080, 0x009F, 0x00A0, 0x00E9,
                                     0x0416, 0x07FF, 0x0800, 0x20AC, 0x4E2D, 0xD7FF, 0xE000, 0xFFFD, 0xFFFF,
                                     0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00, 1,      2,      3};

std::string text(const std::u16string& units)
{
    std::string out;
    char hex[8];
    for (char16_t unit : units) {
        std::snprintf(hex, sizeof hex, "%04X ", static_cast<unsigned>(unit));
        out += hex;
    }
    return out;
}

std::string text(const std::string& bytes)
{
    std::string out;
    char hex[4];
    for (unsigned char byte : bytes) {
        std::snprintf(hex, sizeof hex, "%02X ", byte);
        out += hex;
    }
    return out;
}

template <typename T>
std::unique_ptr<T[]> exactCopy(const T* from, std::size_t count)
{
    std::unique_ptr<T[]> block(new T[count > 0 ? count : 1]);
    if (count > 0) std::memcpy(block.get(), from, count * sizeof(T));
    return block;
}

// Output room with marks past it, to see what is written beyond the result.
constexpr std::size_t marks = 64;
constexpr unsigned char markByte = 0xA5;

template <typename T>
std::vector<T> marked(std::size_t room)
{
    std::vector<T> out(room + marks);
    std::memset(out.data(), markByte, out.size() * sizeof(T));
    return out;
}

template <typename T>
bool marksIntact(const std::vector<T>& out, std::size_t from)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (std::size_t i = from * sizeof(T); i < out.size() * sizeof(T); ++i) {
        if (bytes[i] != markByte) return false;
    }
    return true;
}

// The starts and lengths tried: every start within the first blocks, every
// length up to a few blocks, and the whole rest.
constexpr std::size_t starts = 34;
constexpr std::size_t lengths = 72;

template <typename Check>
bool forEachRange(std::size_t size, Check check)
{
    for (std::size_t start = 0; start <= std::min(size, starts); ++start) {
        const std::size_t rest = size - start;
        for (std::size_t count = 0; count <= std::min(rest, lengths); ++count) {
            if (!check(start, count)) return false;
        }
        if (rest > lengths && !check(start, rest)) return false;
    }
    return true;
}

class Differences {
public:
    Differences(VectorPath path, const std::string& utf8, const std::u16string& utf16)
        : m_path(path),
          m_kernels(textKernels(path)),
          m_reference(textKernels(VectorPath::scalar)),
          m_utf8(utf8),
          m_utf16(utf16.begin(), utf16.end())
    {
    }

    std::string found()
    {
        if (!utf16Conversions() || !utf8Checks() || !utf8Conversions() || !asciiBytes() || !asciiLines())
            return m_found;
        const VectorPath before = vectorPath();
        converters();
        useVectorPath(before);
        return m_found;
    }

private:
    bool fail(const std::string& what)
    {
        m_found = std::string(vectorPathName(m_path)) + ": " + what;
        return false;
    }

    const std::uint16_t* units(std::size_t start) const { return m_utf16.data() + start; }

    bool utf16Conversions()
    {
        return forEachRange(m_utf16.size(), [&](std::size_t start, std::size_t count) {
            // The kernel takes no high surrogate last.
            if (count > 0 && (m_utf16[start + count - 1] & 0xFC00) == 0xD800) --count;
            const auto in = exactCopy(units(start), count);
            std::vector<char> got = marked<char>(3 * count);
            std::vector<char> expected = marked<char>(3 * count);
            const std::size_t n = m_kernels.utf16ToUtf8(in.get(), count, got.data());
            const std::size_t m = m_reference.utf16ToUtf8(in.get(), count, expected.data());
            if (n == m && std::memcmp(got.data(), expected.data(), n) == 0 && marksIntact(got, n))
                return true;
            return fail("utf16ToUtf8 of " + text(std::u16string(in.get(), in.get() + count)) + "gave " +
                        text(std::string(got.data(), std::min(n, got.size()))) + "(" + std::to_string(n) +
                        " bytes, marks " + (marksIntact(got, n) ? "kept" : "overwritten") + ")");
        });
    }

    bool utf8Checks()
    {
        for (unsigned stops : {0u, stopAtLineFeed | stopAtC1, stopAtLineFeed | stopAtCarriageReturn,
                               stopAtLineFeed | stopAtCarriageReturn | stopAtC1}) {
            const bool agree = forEachRange(m_utf8.size(), [&](std::size_t start, std::size_t count) {
                const auto in = exactCopy(m_utf8.data() + start, count);
                const std::size_t got = m_kernels.wellFormedUtf8Length(in.get(), count, stops);
                const std::size_t expected = m_reference.wellFormedUtf8Length(in.get(), count, stops);
                if (got == expected) return true;
                return fail("wellFormedUtf8Length of " + text(std::string(in.get(), count)) + "with stops " +
                            std::to_string(stops) + " gave " + std::to_string(got) + ", not " +
                            std::to_string(expected));
            });
            if (!agree) return false;
        }
        return true;
    }

    bool utf8Conversions()
    {
        return forEachRange(m_utf8.size(), [&](std::size_t start, std::size_t count) {
            count = m_reference.wellFormedUtf8Length(m_utf8.data() + start, count, 0);
            const auto in = exactCopy(m_utf8.data() + start, count);
            std::vector<std::uint16_t> got = marked<std::uint16_t>(count);
            std::vector<std::uint16_t> expected = marked<std::uint16_t>(count);
            const std::size_t n = m_kernels.utf8ToUtf16(in.get(), count, got.data());
            const std::size_t m = m_reference.utf8ToUtf16(in.get(), count, expected.data());
            if (n == m && std::memcmp(got.data(), expected.data(), 2 * n) == 0 && marksIntact(got, n))
                return true;
            return fail("utf8ToUtf16 of " + text(std::string(in.get(), count)) + "gave " + std::to_string(n) +
                        " units, not " + std::to_string(m) + " (marks " +
                        (marksIntact(got, n) ? "kept" : "overwritten") + ")");
        });
    }

    bool asciiBytes()
    {
        return forEachRange(m_utf16.size(), [&](std::size_t start, std::size_t count) {
            const auto in = exactCopy(units(start), count);
            std::vector<char> got = marked<char>(count);
            std::vector<char> expected = marked<char>(count);
            const std::size_t n = m_kernels.asciiToBytes(in.get(), count, got.data());
            const std::size_t m = m_reference.asciiToBytes(in.get(), count, expected.data());
            // What lies past the bytes within the room is scratch.
            if (n == m && std::memcmp(got.data(), expected.data(), n) == 0 && marksIntact(got, count))
                return true;
            return fail("asciiToBytes of " + text(std::u16string(in.get(), in.get() + count)) + "gave " +
                        std::to_string(n) + " bytes, not " + std::to_string(m) + " (marks past the room " +
                        (marksIntact(got, count) ? "kept" : "overwritten") + ")");
        });
    }

    bool asciiLines()
    {
        const TextLineState states[] = {{false, false}, {true, false}, {true, true}};
        for (const TextLineState& from : states) {
            const bool agree = forEachRange(m_utf8.size(), [&](std::size_t start, std::size_t count) {
                const auto in = exactCopy(m_utf8.data() + start, count);
                std::vector<std::uint16_t> got = marked<std::uint16_t>(count);
                std::vector<std::uint16_t> expected = marked<std::uint16_t>(count);
                TextLineState gotState = from;
                TextLineState expectedState = from;
                const std::size_t n = m_kernels.asciiLinesToUtf16(in.get(), count, got.data(), gotState);
                const std::size_t m =
                    m_reference.asciiLinesToUtf16(in.get(), count, expected.data(), expectedState);
                if (n == m && got == expected && gotState.atLineStart == expectedState.atLineStart &&
                    gotState.emptyLineSeen == expectedState.emptyLineSeen)
                    return true;
                return fail("asciiLinesToUtf16 of " + text(std::string(in.get(), count)) + "from state " +
                            std::to_string(from.atLineStart) + std::to_string(from.emptyLineSeen) + " took " +
                            std::to_string(n) + " bytes, state " + std::to_string(gotState.atLineStart) +
                            std::to_string(gotState.emptyLineSeen) + ", not " + std::to_string(m) +
                            ", state " + std::to_string(expectedState.atLineStart) +
                            std::to_string(expectedState.emptyLineSeen));
            });
            if (!agree) return false;
        }
        return true;
    }

    struct Converted {
        ConversionResult result;
        std::size_t consumed;
        std::string bytes;
        bool marksKept;
    };

    Converted utf16ToUtf8(std::size_t room)
    {
        const std::size_t count = m_utf16.size();
        std::unique_ptr<WCHAR[]> in(new WCHAR[count > 0 ? count : 1]);
        std::copy(m_utf16.begin(), m_utf16.end(), in.get());
        std::vector<char> out = marked<char>(room);
        const WCHAR* source = in.get();
        char* target = out.data();
        const ConversionResult result =
            convertUtf16ToUtf8(&source, in.get() + count, &target, out.data() + room);
        const std::size_t written = static_cast<std::size_t>(target - out.data());
        return {result, static_cast<std::size_t>(source - in.get()), std::string(out.data(), written),
                marksIntact(out, written)};
    }

    Converted utf8ToUtf16(std::size_t room)
    {
        const std::size_t count = m_utf8.size();
        const auto in = exactCopy(m_utf8.data(), count);
        std::vector<WCHAR> out = marked<WCHAR>(room);
        const char* source = in.get();
        WCHAR* target = out.data();
        const ConversionResult result =
            convertUtf8ToUtf16(&source, in.get() + count, &target, out.data() + room);
        const std::size_t written = static_cast<std::size_t>(target - out.data());
        return {result, static_cast<std::size_t>(source - in.get()),
                std::string(reinterpret_cast<const char*>(out.data()), written * sizeof(WCHAR)),
                marksIntact(out, written)};
    }

    static bool same(const Converted& a, const Converted& b)
    {
        return a.result == b.result && a.consumed == b.consumed && a.bytes == b.bytes && a.marksKept &&
               b.marksKept;
    }

    // Both converters with every room up to a little past what the text
    // needs, and the string operations that call them.
    void converters()
    {
        const std::size_t units = m_utf16.size();
        const std::size_t bytes = m_utf8.size();
        for (std::size_t room = 0; room <= 3 * units + 4; room += room < 80 ? 1 : 1 + room / 8) {
            useVectorPath(m_path);
            const Converted got = utf16ToUtf8(room);
            useVectorPath(VectorPath::scalar);
            const Converted expected = utf16ToUtf8(room);
            if (!same(got, expected)) {
                fail("convertUtf16ToUtf8 of " + text(std::u16string(m_utf16.begin(), m_utf16.end())) +
                     "with " + std::to_string(room) + " bytes of room: result " + std::to_string(got.result) +
                     " after " + std::to_string(got.consumed) + " units, " + text(got.bytes) +
                     ", not result " + std::to_string(expected.result) + " after " +
                     std::to_string(expected.consumed));
                return;
            }
        }
        for (std::size_t room = 0; room <= bytes + 2; room += room < 80 ? 1 : 1 + room / 8) {
            useVectorPath(m_path);
            const Converted got = utf8ToUtf16(room);
            useVectorPath(VectorPath::scalar);
            const Converted expected = utf8ToUtf16(room);
            if (!same(got, expected)) {
                fail("convertUtf8ToUtf16 of " + text(m_utf8) + "with " + std::to_string(room) +
                     " units of room: result " + std::to_string(got.result) + " after " +
                     std::to_string(got.consumed) + " bytes, not result " + std::to_string(expected.result) +
                     " after " + std::to_string(expected.consumed));
                return;
            }
        }
        std::string strings[2];
        for (int pass = 0; pass < 2; ++pass) {
            useVectorPath(pass == 0 ? m_path : VectorPath::scalar);
            std::unique_ptr<WCHAR[]> in(new WCHAR[units > 0 ? units : 1]);
            std::copy(m_utf16.begin(), m_utf16.end(), in.get());
            DString utf8(static_cast<std::int64_t>(16));
            utf8.assignUtf16WithoutNul(in.get(), static_cast<std::int64_t>(units));
            DWideString wide;
            wide.assignUtf8(m_utf8.data(), static_cast<int>(bytes));
            strings[pass] = std::string(utf8.text(), static_cast<std::size_t>(utf8.length())) + '|' +
                            std::string(reinterpret_cast<const char*>(wide.text()),
                                        static_cast<std::size_t>(wide.length()) * sizeof(WCHAR));
        }
        if (strings[0] != strings[1]) fail("assignUtf16WithoutNul or assignUtf8 of the text differ");
    }

    VectorPath m_path;
    const TextKernels& m_kernels;
    const TextKernels& m_reference;
    const std::string& m_utf8;
    std::vector<std::uint16_t> m_utf16;
    std::string m_found;
};

}  // namespace

std::string kernelUtf8(const std::uint8_t* choices, std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += utf8Pieces[choices[i] % (sizeof utf8Pieces / sizeof *utf8Pieces)];
    return out;
}

std::u16string kernelUtf16(const std::uint8_t* choices, std::size_t count)
{
    std::u16string out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t unit = utf16Pieces[choices[i] % (sizeof utf16Pieces / sizeof *utf16Pieces)];
        if (unit == 1) {
            out += u"abcdefghijklmnopqrstuvwxyz012345";
        } else if (unit == 2) {
            out += u"\u041f\u0440\u0438\u0432\u0435\u0442 \u043c\u0438\u0440\u0430!";
        } else if (unit == 3) {
            out += u"\u65e5\u672c\u8a9e\u3067\u3059\u3002\u4e2d\u6587";
        } else {
            out += static_cast<char16_t>(unit);
        }
    }
    return out;
}

std::string kernelDifferences(VectorPath path, const std::string& utf8, const std::u16string& utf16)
{
    return Differences(path, utf8, utf16).found();
}
