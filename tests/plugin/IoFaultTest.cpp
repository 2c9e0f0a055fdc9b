// File faults around a document, through the exported entry point: each
// gives a clear result (the complete output, or no handle) and a log line.
#include "IoFaultTest.h"

#include <filesystem>

#include "DocumentLock.h"

namespace {

const char* const noTempFile =
    "Unable to create temporary file for CWriterToTemp -- temp folder must be full or invalid";

// A short document for the filter that reads it bit by bit where there is
// one (the plain-text filter), else for the chunk-script filter.
struct SimpleDocument {
    std::string name;
    std::string bytes;
    std::string utf8;
};

SimpleDocument simpleDocument()
{
    if (hasPlainTextFilter()) return {"doc.txt", "Hello\n", "Hello\r\n"};
    return {"doc.cks", "chunk text none\ntext Hello\n", "Hello"};
}

TEST_F(IoFault, TemporaryFolderVanishingBetweenDocumentsKeepsTheOutputInMemory)
{
    SpillThresholdSetting threshold(8192);
    const std::string path = m_folder.write("long.cks", longScript);
    const Viewed first = view(path, 107);
    ASSERT_TRUE(first.opened);
    EXPECT_TRUE(first.spilled);
    EXPECT_EQ(countLines(first.messages, noTempFile), 0);

    std::filesystem::remove_all(m_temporary);
    const Viewed second = view(path, 107);
    ASSERT_TRUE(second.opened);
    EXPECT_EQ(second.text, first.text);
    // Tried at 8, 16, 32 and 64 KiB of the 88 KiB output, which memory can hold.
    EXPECT_EQ(countLines(second.messages, noTempFile), 4);
}

TEST_F(IoFault, LockedDocumentGivesNoHandleAndTheFiltersResult)
{
    const SimpleDocument document = simpleDocument();
    const std::string path = m_folder.write(document.name, document.bytes);
    DocumentLock lock(path);
    ASSERT_TRUE(lock.isHeld());
    const Viewed viewed = view(path, 107);
    EXPECT_FALSE(viewed.opened);
    EXPECT_EQ(
        countLines(viewed.messages, std::string("Open returned ") + DocumentLock::openResult() + " " + path),
        1)
        << joined(viewed.messages);
    EXPECT_EQ(countLines(viewed.messages, "IFilter client could not be constructed"), 1);
}

// The engine's line function removes the document once the filter has it.
std::string removedAtOpen;
bool removed = false;

void removeWhenTheFilterHasIt(const char* line)
{
    LogCapture::receive(line);
    if (!removed && std::string(line).find("IFilter client constructed successfully") != std::string::npos) {
        std::error_code ignored;
        removed = std::filesystem::remove(removedAtOpen, ignored);
    }
}

TEST_F(IoFault, DocumentDeletedWhileTheFilterHasItStillConverts)
{
    const SimpleDocument document = simpleDocument();
    removedAtOpen = m_folder.write(document.name, document.bytes);
    removed = false;
    setHostLogCallback(&removeWhenTheFilterHasIt);
    const Viewed viewed = view(removedAtOpen, 107);
    EXPECT_TRUE(removed) << joined(viewed.messages);
    ASSERT_TRUE(viewed.opened) << joined(viewed.messages);
    EXPECT_EQ(viewed.text, document.utf8);
    EXPECT_EQ(countLines(viewed.messages, "IFilter client constructed successfully"), 1);
}

}  // namespace
