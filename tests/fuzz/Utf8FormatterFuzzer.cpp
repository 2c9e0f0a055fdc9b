// The formatter's text for the writers that take it as UTF-8, undecoded
// where its characters pass as they are, against the way every other writer
// gets text: decoded into units first. A formatter that drives a writer of
// the same kind which declines UTF-8 takes that way; both must write the
// same bytes, for text, line ends and word and paragraph breaks between the
// pieces; under each vector path of the text kernels that the processor
// has, against the decoded way under the reference kernels.
//
// Input: two bytes of choices, then the text.
//   byte 0: bits 0-5 the length of the pieces the text is given in (0: one
//           piece); bit 6 a word break, bit 7 a paragraph end after each piece
//   byte 1: the output code (outputs below)
#include <cstdint>
#include <memory>
#include <string>

#include "EachVectorPath.h"
#include "FuzzFailure.h"
#include "FuzzInput.h"
#include "converter/CConversionFormatter.h"
#include "io/CWriterToString_Deprecated.h"
#include "support/TextBytes.h"
#include "writers/CFpmlTextWriter.h"
#include "writers/CHtmlTextWriter.h"
#include "writers/CInternalRtfTextWriter.h"
#include "writers/CRtfTextWriter.h"
#include "writers/CUtf8FTextWriter.h"
#include "writers/CUtf8TextWriter.h"
#include "writers/CXmlTextWriter.h"

namespace {

// The decoded way: a writer of the kind that the code selects, which
// declines UTF-8.
template <typename Writer>
class Declining : public Writer {
public:
    IUtf8RunWriter* utf8RunWriter() override { return nullptr; }
};

class DecodingFormatter : public CConversionFormatter {
public:
    explicit DecodingFormatter(std::int32_t code)
    {
        switch (code) {
        case 107: m_writer.reset(new Declining<CUtf8TextWriter>); break;
        case 255: m_writer.reset(new Declining<CUtf8FTextWriter>); break;
        case 106: m_writer.reset(new Declining<CFpmlTextWriter>); break;
        case 108: m_writer.reset(new Declining<CXmlTextWriter>); break;
        case 212: m_writer.reset(new Declining<CRtfTextWriter>); break;
        case -212: m_writer.reset(new Declining<CInternalRtfTextWriter>); break;
        default: {
            auto* html = new Declining<CHtmlTextWriter>;
            html->setPlainWhitespace(code == 234);
            m_writer.reset(html);
        }
        }
        useWriter(m_writer.get(), code == 0 || code == 234 || code == 106);
    }

private:
    std::unique_ptr<ITextWriter> m_writer;
};

const std::int32_t outputs[] = {107, 255, 0, 234, 106, 108, 212, -212};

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
    const std::int32_t code = input.choose(outputs);
    const std::string text = input.rest();
    const std::size_t piece = (choices & 0x3F) == 0 ? text.size() + 1 : choices & 0x3F;

    // The decoded way under the reference kernels; both ways under each path.
    std::string reference;
    forEachVectorPath([&](VectorPath path) {
        CConversionFormatter undecoded;
        undecoded.setOutputFormat(code);
        DecodingFormatter decoded(code);
        const std::string fast = converted(undecoded, text, piece, choices);
        const std::string slow = converted(decoded, text, piece, choices);
        if (path == VectorPath::scalar) reference = slow;
        for (const std::string* got : {&fast, &slow}) {
            if (*got != reference)
                fuzzFailure(std::string(vectorPathName(path)) + ", code " + std::to_string(code) +
                            ", text \"" + escapedBytes(text) + "\" gives \"" + escapedBytes(*got) +
                            "\", decoded \"" + escapedBytes(reference) + "\"");
        }
    });
    return 0;
}
