#include "writers/ReferenceText.h"

namespace {

constexpr std::array<std::uint32_t, 10000> makeDecimalGroups()
{
    std::array<std::uint32_t, 10000> groups{};
    for (std::uint32_t n = 0; n < 10000; ++n) {
        groups[n] =
            ('0' + n / 1000) | ('0' + n / 100 % 10) << 8 | ('0' + n / 10 % 10) << 16 | ('0' + n % 10) << 24;
    }
    return groups;
}

constexpr std::array<std::uint64_t, shortReferences> makeShortReferenceWords()
{
    std::array<std::uint64_t, shortReferences> words{};
    for (std::uint32_t c = 0; c < shortReferences; ++c) {
        char text[8] = {'&', '#'};
        int length = 2;
        for (std::uint32_t unit = c >= 1000  ? 1000
                                  : c >= 100 ? 100
                                  : c >= 10  ? 10
                                             : 1;
             unit > 0; unit /= 10) {
            text[length++] = static_cast<char>('0' + c / unit % 10);
        }
        text[length++] = ';';
        std::uint64_t word = std::uint64_t(length) << 56;
        for (int i = 0; i < length; ++i)
            word |= std::uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
        words[c] = word;
    }
    return words;
}

constexpr std::array<std::uint64_t, entityCharacters> makeMarkupEntityWords()
{
    std::array<std::uint64_t, entityCharacters> words{};
    const struct {
        char c;
        const char* entity;
    } entities[] = {{'"', "&quot;"}, {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}};
    for (const auto& e : entities) {
        std::uint64_t word = 0;
        int length = 0;
        for (; e.entity[length] != 0; ++length)
            word |= std::uint64_t(static_cast<unsigned char>(e.entity[length])) << (8 * length);
        words[static_cast<unsigned char>(e.c)] = word | std::uint64_t(length) << 56;
    }
    return words;
}

}  // namespace

// Constant expressions: the tables are in the image, built by the compiler.
const std::array<std::uint32_t, 10000> decimalGroups = makeDecimalGroups();
const std::array<std::uint64_t, shortReferences> shortReferenceWords = makeShortReferenceWords();
const std::array<std::uint64_t, entityCharacters> markupEntityWords = makeMarkupEntityWords();

char* putLongDecimal(char* out, std::uint32_t value)
{
    const std::uint32_t high = tenThousands(value);
    std::uint64_t digits = decimalGroups[high] | std::uint64_t(decimalGroups[value - high * 10000]) << 32;
    // Bytes of '0' turn to 0: the lowest other byte is the first digit.
    const int zeros = __builtin_ctzll(digits ^ 0x3030303030303030u) >> 3;
    digits >>= 8 * zeros;
    std::memcpy(out, &digits, sizeof digits);
    return out + 8 - zeros;
}
