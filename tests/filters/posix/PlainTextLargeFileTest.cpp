// A 1 GiB text file through the client and the plain-text filter: every byte
// arrives once, and the process never holds more than a bounded amount.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "ifilter/CIFilterClient.h"
#include "support/ScratchFolder.h"

namespace {

constexpr std::uint64_t fileSize = 1ull << 30;
constexpr long peakLimitKiB = 64 * 1024;

// Checks the text against the expected paragraph, repeated, as it arrives.
class CheckingClient final : public CIFilterClient {
public:
    explicit CheckingClient(const std::string& paragraph) : m_paragraph(paragraph) {}

    void onText(const char* text, std::int32_t length) override
    {
        std::size_t left = static_cast<std::size_t>(length);
        while (left > 0) {
            const std::size_t at = static_cast<std::size_t>(m_bytes % m_paragraph.size());
            const std::size_t n = std::min(left, m_paragraph.size() - at);
            if (std::memcmp(text, m_paragraph.data() + at, n) != 0) ++m_mismatches;
            text += n;
            left -= n;
            m_bytes += n;
        }
    }
    void onEndOfParagraph() override { ++m_paragraphBreaks; }

    const std::string m_paragraph;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_mismatches = 0;
    std::uint64_t m_paragraphBreaks = 0;
};

long peakResidentKiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(PlainTextLargeFile, OneGibibyteArrivesWholeInBoundedMemory)
{
    ScratchFolder folder("plaintextlarge");
    const std::string path = (folder.path() / "large.txt").string();
    // Lines with CR LF ends and characters of every UTF-8 length; a blank
    // line ends each paragraph of three lines.
    const std::string line = "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC 12 \xF0\x9F\x98\x80 text\r\n";
    const std::string paragraph = line + line + line + "\r\n";
    std::string expectedParagraph = paragraph;
    for (std::size_t at; (at = expectedParagraph.find("\r\n")) != std::string::npos;)
        expectedParagraph.erase(at, 1);
    std::string block;
    while (block.size() < (1u << 20)) block += paragraph;
    const std::uint64_t paragraphsPerBlock = block.size() / paragraph.size();

    const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(out, 0);
    std::uint64_t written = 0;
    std::uint64_t paragraphs = 0;
    while (written < fileSize) {
        ASSERT_EQ(write(out, block.data(), block.size()), static_cast<ssize_t>(block.size()));
        written += block.size();
        paragraphs += paragraphsPerBlock;
    }
    close(out);
    const long before = peakResidentKiB();

    CheckingClient client(expectedParagraph);
    ASSERT_TRUE(client.open(path.c_str()));
    client.parse();
    client.releaseFilter();

    EXPECT_EQ(client.m_bytes, paragraphs * expectedParagraph.size());
    EXPECT_EQ(client.m_mismatches, 0u);
    EXPECT_EQ(client.m_paragraphBreaks, paragraphs - 1);
    EXPECT_LT(peakResidentKiB(), peakLimitKiB) << "before the conversion: " << before << " KiB";
}

}  // namespace
