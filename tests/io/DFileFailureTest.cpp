// Failures are provoked for real: a handle without read (or write) access
// makes every ReadFile (or WriteFile) fail with ERROR_ACCESS_DENIED.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileHelpers.h"
#include "diag/DebugLog.h"
#include "io/DFile.h"
#include "io/DFileException.h"
#include "io/Paths.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

using Lines = std::vector<std::string>;

// The system's own text for a code, trimmed, as the report carries it.
std::string systemText(DWORD code)
{
    char* message = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
    // message, hence the cast; the buffer must go back through LocalFree. The text follows the
    // language of Windows, so it is fetched here and not written out in the tests.
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, 0x400, reinterpret_cast<LPSTR>(&message), 0, nullptr);
    std::string text = length > 0 && message != nullptr ? std::string(message, length) : "";
    if (message != nullptr) LocalFree(message);
    // System messages end with a line break, which the range from tab to carriage return covers.
    while (!text.empty() && (text.back() == ' ' || (text.back() >= '\t' && text.back() <= '\r')))
        text.pop_back();
    return text + " (" + std::to_string(code) + ")";
}

// Builds the log line expected for a failure. An operation without a count is passed with a
// trailing space, as in "closeHandle ", and so has two spaces before "error:".
std::string report(const std::string& operationAndCount, DWORD code, std::int64_t size, std::int64_t position,
                   const std::string& name)
{
    return "File I/O error " + operationAndCount + " error: " + std::to_string(code) + " {" +
           systemText(code) + "} file size = " + std::to_string(size) + " pos = " + std::to_string(position) +
           " file = \"" + name + "\" \r\n";
}

// The order of the members matters: m_path is built from m_folder, and m_file is destroyed first,
// closing its handle while the folder object still exists.
class DFileFailure : public ::testing::Test {
protected:
    DFileFailure() : m_folder("dfile-failure"), m_path((m_folder.path() / "data.bin").string())
    {
        writeFile(m_path, hundredBytes());
    }

    // The file through a handle with only the given access, taken as if it
    // allowed what flags say.
    void attachWith(DWORD access, std::int32_t flags)
    {
        HANDLE handle = createFileLong(m_path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
        m_file.attach(handle, flags, true);
        ASSERT_EQ(m_file.getLength(), 100);
    }

    ScratchFolder m_folder;
    std::string m_path;
    DFile m_file;
};

TEST_F(DFileFailure, FailedReadIsReportedOnceAndReadsAsZeros)
{
    // The flags claim reading while the handle does not allow it, so the call gets as far as
    // ReadFile and fails there.
    attachWith(GENERIC_WRITE, 0x001);
    LogCapture capture;
    char buffer[10];
    std::memset(buffer, 'x', sizeof buffer);
    // A read refused by the system returns 0, unlike the -1 for a file not opened for reading.
    EXPECT_EQ(m_file.read(buffer, 10), 0);
    EXPECT_EQ(std::string(buffer, 10), std::string(10, '\0'));
    EXPECT_EQ(m_file.getPosition(), 0);
    EXPECT_EQ(m_file.lastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(capture.lines(), Lines{report("os_read 10", ERROR_ACCESS_DENIED, 100, 0, "")});
}

TEST_F(DFileFailure, RetriesThreeTimesWithAReportEach)
{
    attachWith(GENERIC_WRITE, 0x001);
    m_file.setRetryIo(true);
    ASSERT_EQ(m_file.seek(20), 0);
    LogCapture capture;
    char buffer[30];
    EXPECT_EQ(m_file.read(buffer, 30), 0);
    const std::string line = report("os_read 30", ERROR_ACCESS_DENIED, 100, 20, "");
    const std::string failed = "Retry result: FAILED\r\n";
    // Four reports with three retry results between them: the first try and three more, then the
    // read gives up.
    EXPECT_EQ(capture.lines(), (Lines{line, failed, line, failed, line, failed, line}));
}

TEST_F(DFileFailure, FailedWriteIsReportedUnderItsName)
{
    attachWith(GENERIC_READ, 0x003);
    LogCapture capture;
    EXPECT_EQ(m_file.write("abcd", 4), 0);
    EXPECT_EQ(m_file.getLength(), 100);
    EXPECT_EQ(m_file.getPosition(), 0);
    EXPECT_EQ(capture.lines(), Lines{report("os_write 4", ERROR_ACCESS_DENIED, 100, 0, "")});
}

TEST_F(DFileFailure, ThrowOnErrorRaisesTheReport)
{
    attachWith(GENERIC_WRITE, 0x001);
    m_file.setThrowOnError(true);
    char buffer[10];
    try {
        m_file.read(buffer, 10);
        FAIL() << "no exception";
    } catch (const DFileException& error) {
        EXPECT_EQ(error.code(), ERROR_ACCESS_DENIED);
        std::string expected = report("os_read 10", ERROR_ACCESS_DENIED, 100, 0, "");
        // The exception carries the logged line without its line break; the space before that
        // stays.
        expected.resize(expected.size() - 2);
        EXPECT_STREQ(error.message(), expected.c_str());
    }
}

// The callback is a plain function pointer and carries no state, so the file and the lines are
// globals.
DFile* failingInCallback = nullptr;
std::vector<std::string> callbackLines;

// A host that itself reads a failing file while it takes a line.
void readingHost(const char* line)
{
    callbackLines.emplace_back(line);
    char buffer[4];
    // This read fails as well. If its report were logged, it would call back here again and again.
    if (failingInCallback != nullptr) failingInCallback->read(buffer, 4);
}

TEST_F(DFileFailure, ReportOfAReportIsDropped)
{
    attachWith(GENERIC_WRITE, 0x001);
    callbackLines.clear();
    failingInCallback = &m_file;
    setHostLogCallback(&readingHost);
    char buffer[10];
    EXPECT_EQ(m_file.read(buffer, 10), 0);
    // The callback has to go before m_file does, or a later log line would read through a dangling
    // pointer.
    setHostLogCallback(nullptr);
    failingInCallback = nullptr;
    EXPECT_EQ(callbackLines, Lines{report("os_read 10", ERROR_ACCESS_DENIED, 100, 0, "")});
}

// A handle value that was valid once and is closed now.
HANDLE closedHandle(const std::string& path)
{
    HANDLE handle =
        createFileLong(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    // Windows may give the same value to the next handle opened, so callers attach it at once.
    return handle;
}

TEST_F(DFileFailure, SetLengthFailureIsLoggedButNeverThrown)
{
    m_file.attach(closedHandle(m_path), 0x002, false);
    m_file.setThrowOnError(true);
    // Starts after attach, which has its own report for a bad handle, as the next test shows.
    LogCapture capture;
    EXPECT_EQ(m_file.setLength(5), -1);
    EXPECT_EQ(m_file.getLength(), 0);
    EXPECT_EQ(capture.lines(), Lines{report("setLength 5", ERROR_INVALID_HANDLE, 0, 5, "")});
}

TEST_F(DFileFailure, BadHandleIsReportedAtAttachAndClose)
{
    LogCapture capture;
    m_file.attach(closedHandle(m_path), 0x001, true);
    m_file.close();
    EXPECT_FALSE(m_file.isOpen());
    EXPECT_EQ(m_file.lastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(capture.lines(), (Lines{report("getHandleInfo ", ERROR_INVALID_HANDLE, 0, 0, ""),
                                      report("closeHandle ", ERROR_INVALID_HANDLE, 0, 0, "")}));
}

TEST_F(DFileFailure, FailedCloseThrowsOnlyOutOfClose)
{
    m_file.attach(closedHandle(m_path), 0x001, true);
    m_file.setThrowOnError(true);
    EXPECT_THROW(m_file.close(), DFileException);
    // The file counts as closed although closing failed, so a second close has nothing to do.
    EXPECT_FALSE(m_file.isOpen());
    EXPECT_NO_THROW(m_file.close());

    // Destruction with the same failure must not end the process.
    auto* doomed = new DFile;
    doomed->attach(closedHandle(m_path), 0x001, true);
    doomed->setThrowOnError(true);
    // An exception leaving the destructor would end the process through std::terminate, and the
    // remaining tests with it.
    delete doomed;
}

}  // namespace
