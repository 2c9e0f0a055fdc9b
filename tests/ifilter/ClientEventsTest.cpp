// The client's base events collect plain text.
#include <gtest/gtest.h>

#include <cstring>

#include "support/CollectingClient.h"
#include "support/LogCapture.h"
#include "support/TextBytes.h"

namespace {

TEST(ClientEvents, CollectWordsAndParagraphs)
{
    CollectingClient client;
    client.onText("a", 1);
    client.onEndOfWord();
    client.onText("b", 1);
    client.onEndOfParagraph();
    client.onText("c", 1);
    EXPECT_EQ(bytesOf(client.collectedText()), "a b\n\nc");
}

TEST(ClientEvents, BreaksDoNotDoubleUp)
{
    CollectingClient client;
    client.onEndOfWord();
    client.onEndOfWord();
    client.onText("x\t", 2);
    client.onEndOfWord();
    client.onEndOfSentence();
    client.onEndOfSentence();
    client.onText(nullptr, 3);
    client.onText("ignored", 0);
    client.onText("ignored", -1);
    client.onProperty("Title", "T");
    client.onEndOfChapter();
    client.onBeginParse();
    client.onEndParse();
    EXPECT_EQ(bytesOf(client.collectedText()), " x\t\n[Title]: T\r\n\r\n" + std::string(80, '-') + "\r\n");
}

TEST(ClientEvents, EmptyTextGetsTheSentenceBreak)
{
    CollectingClient client;
    client.onEndOfSentence();
    EXPECT_EQ(bytesOf(client.collectedText()), "\n");
}

TEST(ClientEvents, NothingHeldNothingReleased)
{
    LogCapture capture;
    CollectingClient client;
    EXPECT_EQ(client.filter(), nullptr);
    client.releaseFilter();
    EXPECT_TRUE(client.parse());
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"<CIFilterClient::parse >\r\n", "</CIFilterClient::parse >\r\n"}));
}

TEST(ChunkDump, NullChunk)
{
    LogCapture capture;
    logChunk(nullptr);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"Null chunk\r\n"}));
}

TEST(ChunkDump, ValueChunkByName)
{
    STAT_CHUNK chunk;
    std::memset(&chunk, 0, sizeof chunk);
    chunk.idChunk = 2;
    chunk.flags = CHUNK_VALUE;
    chunk.breakType = CHUNK_EOS;
    WCHAR name[] = {'A', 'u', 't', 'h', 0};
    chunk.attribute.psProperty.ulKind = PRSPEC_LPWSTR;
    chunk.attribute.psProperty.lpwstr = name;
    LogCapture capture;
    logChunk(&chunk);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[2], "  Flags:           2 CHUNK_VALUE\r\n");
    EXPECT_EQ(lines[3], "  Break type:      2 (0x2)\r\n");
    EXPECT_EQ(lines[8], "  PropertyName:    Auth\r\n");
}

TEST(ChunkDump, SilentWhileTheLogIsOff)
{
    CollectingClient client;
    LogCapture capture;
    capture.clear();
    setHostLogCallback(nullptr);
    logChunk(nullptr);
    EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
