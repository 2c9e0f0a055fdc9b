// The engine's output-format codes, as it puts them into a viewer request.
// A code not named here selects HTML.
#pragma once

#include <cstdint>

namespace OutputFormatCode {

constexpr std::int32_t html = 0;
// HTML with the whitespace kept as it is and no property-field block.
constexpr std::int32_t htmlPlain = 234;
// HTML with in-band control bytes at structural points.
constexpr std::int32_t fpml = 106;
constexpr std::int32_t rtf = 212;
// RTF of the engine's internal variant.
constexpr std::int32_t rtfInternal = -212;
constexpr std::int32_t xml = 108;
constexpr std::int32_t utf8 = 107;
// The engine's second code for UTF-8 text: the same writer as utf8.
constexpr std::int32_t text = 238;
// UTF-8 text with the field values marked in band.
constexpr std::int32_t utf8Fields = 255;
// One byte per character.
constexpr std::int32_t ansi = 202;
// Text escaped for HTML, without tags.
constexpr std::int32_t htmlEscaped = 256;

}  // namespace OutputFormatCode
