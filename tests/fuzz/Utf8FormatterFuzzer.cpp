// The formatter's text for the UTF-8 writers, which passes whole characters
// on undecoded, against the way every other writer gets text: decoded into
// units first. A formatter that drives a UTF-8 writer of its own takes that
// way; both must write the same bytes, for text, line ends and word and
// paragraph breaks between the pieces.
//
// Input: one byte of choices, then the text.
//   byte 0: bits 0-5 the length of the pieces the text is given in (0: one
//           piece); bit 6 a word break, bit 7 a paragraph end after each piece
#include <cstdint>
#include <string>

#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "converter/CConversionFormatter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/TextBytes.h"
#include "writers/CUtf8TextWriter.h"

namespace {

// The decoded way: a UTF-8 writer that is not one of the formatter's own.
class DecodingFormatter : public CConversionFormatter {
public:
    DecodingFormatter() { useWriter(&m_writer, false); }

private:
    CUtf8TextWriter m_writer;
};

std::string converted(CConversionFormatter& formatter, const std::string& text, std::size_t piece,
                      std::uint8_t choices)
{
    CWriterToString_Deprecated sink;
    formatter.setSink(&sink);
    formatter.leaveStringMode();
    for (std::size_t at = 0; at < text.size() || at == 0; at += piece) {
        const std::string part = text.substr(at, piece);
        formatter.addText(part.data(), static_cast<std::int64_t>(part.size()));
        if (choices & 0x40) formatter.addWordBreak();
        if (choices & 0x80) formatter.closeParagraph();
    }
    return bytesOf(sink.collected());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::uint8_t choices = input.byte();
    const std::string text = input.rest();
    const std::size_t piece = (choices & 0x3F) == 0 ? text.size() + 1 : choices & 0x3F;

    CConversionFormatter undecoded;
    undecoded.setOutputFormat(107);
    DecodingFormatter decoded;
    const std::string fast = converted(undecoded, text, piece, choices);
    const std::string reference = converted(decoded, text, piece, choices);
    if (fast != reference)
        fuzzFailure("UTF-8 text \"" + escapedBytes(text) + "\" gives \"" + escapedBytes(fast) + "\", decoded \"" +
                    escapedBytes(reference) + "\"");
    return 0;
}
