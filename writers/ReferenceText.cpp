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

}  // namespace

// A constant expression: the table is in the image, built by the compiler.
const std::array<std::uint32_t, 10000> decimalGroups = makeDecimalGroups();
