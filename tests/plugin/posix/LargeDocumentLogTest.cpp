// The debug log of large generated documents (LargeDocuments.h), kept as a
// SHA-256 digest of its messages: every chunk, every text piece as the log
// shows it (NUL units and over-claimed counts included), every field. The
// scratch folder's name (it holds the process number) and the build date
// are left out.
#include <gtest/gtest.h>

#include <string>

#include "LargeDocuments.h"
#include "converter/ScriptFilterInstalled.h"
#include "diag/BuildDate.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "support/Sha256.h"

namespace {

struct LogCase {
    const char* name;
    const char* file;
    std::string (*document)();
    const char* digest;
};

void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string plainText()
{
    return plainTextDocument(512 * 1024);
}

std::string utf16Text()
{
    return utf16TextDocument(64 * 1024);
}

std::string chunkScript()
{
    return chunkScriptDocument(600);
}

void replaceAll(std::string& text, const std::string& part, const char* replacement)
{
    for (std::size_t at; (at = text.find(part)) != std::string::npos;)
        text.replace(at, part.size(), replacement);
}

class LargeDocumentLog : public ::testing::TestWithParam<LogCase> {
protected:
    ScratchFolder m_folder{"large-log"};
    ScriptFilterInstalled m_filters;
};

TEST_P(LargeDocumentLog, MatchesTheReviewedMessages)
{
    const LogCase& c = GetParam();
    const std::string path = m_folder.write(c.file, c.document());
    std::string messages;
    {
        LogCapture capture;
        ASSERT_TRUE(convertThroughEntry(path, 107).opened);
        for (std::string message : capture.messages()) {
            replaceAll(message, m_folder.text(), "FOLDER");
            replaceAll(message, buildDate(), "DATE");
            messages += message + "\n";
        }
    }
    EXPECT_EQ(sha256Hex(messages), c.digest) << messages.size() << " bytes of messages";
}

INSTANTIATE_TEST_SUITE_P(
    Documents, LargeDocumentLog,
    ::testing::Values(LogCase{"PlainText", "log.txt", &plainText,
                              "69a7f8c9c265a5d34001e04d76678de49e4dd7f8a88bfeab3521e4684fdefca7"},
                      LogCase{"Utf16Text", "log16.txt", &utf16Text,
                              "fde75ddf632efb69a60db31c15c71668ee2cec9b25a4d8fe8bbfef103b26c62b"},
                      LogCase{"ChunkScript", "log.cks", &chunkScript,
                              "e7e01fe49c03ee03c8ea2a509ccfda413446a602b0ec0f45a53ce5ec1f428011"}),
    [](const ::testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

}  // namespace
