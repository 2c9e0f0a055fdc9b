// Windows only: the read-only stream on a file that filters loading from
// streams get: its bytes, positions and size; writing refused; others may
// read the file and delete it while the stream is open, never write it.
#include <gtest/gtest.h>

#include <string>

#include "CReadOnlyFileStream.h"
#include "support/ScratchFolder.h"

namespace {

class ReadOnlyFileStream : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder.write("doc.txt", "0123456789abcdef");
        m_path = m_folder.path().wstring() + L"\\doc.txt";
        HRESULT result = E_FAIL;
        m_stream = CReadOnlyFileStream::open(m_path, result);
        ASSERT_NE(m_stream, nullptr);
        EXPECT_EQ(result, S_OK);
    }
    void TearDown() override
    {
        if (m_stream != nullptr) m_stream->Release();
    }

    std::string read(IStream* stream, ULONG bytes, HRESULT expected)
    {
        std::string out(bytes, '\0');
        ULONG got = 0;
        EXPECT_EQ(stream->Read(&out[0], bytes, &got), expected);
        out.resize(got);
        return out;
    }

    ULONGLONG seek(IStream* stream, LONGLONG move, DWORD origin)
    {
        LARGE_INTEGER distance;
        distance.QuadPart = move;
        ULARGE_INTEGER position = {};
        EXPECT_EQ(stream->Seek(distance, origin, &position), S_OK);
        return position.QuadPart;
    }

    ScratchFolder m_folder{"readonly-stream"};
    std::wstring m_path;
    CReadOnlyFileStream* m_stream = nullptr;
};

TEST_F(ReadOnlyFileStream, ReadsSeeksAndTellsItsSizeAndName)
{
    EXPECT_EQ(read(m_stream, 4, S_OK), "0123");
    EXPECT_EQ(seek(m_stream, 2, STREAM_SEEK_CUR), 6u);
    EXPECT_EQ(read(m_stream, 4, S_OK), "6789");
    EXPECT_EQ(seek(m_stream, -3, STREAM_SEEK_END), 13u);
    EXPECT_EQ(read(m_stream, 10, S_FALSE), "def");
    EXPECT_EQ(read(m_stream, 10, S_FALSE), "");
    LARGE_INTEGER distance = {};
    EXPECT_EQ(m_stream->Seek(distance, 7, nullptr), STG_E_INVALIDFUNCTION);

    STATSTG stat;
    EXPECT_EQ(m_stream->Stat(&stat, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(stat.cbSize.QuadPart, 16u);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    ASSERT_NE(stat.pwcsName, nullptr);
    EXPECT_EQ(std::wstring(stat.pwcsName), L"doc.txt");
    CoTaskMemFree(stat.pwcsName);
    EXPECT_EQ(m_stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.pwcsName, nullptr);
}

TEST_F(ReadOnlyFileStream, ClonesGoOnFromTheSamePositionOnTheirOwnAndCopiesTakeTheRest)
{
    EXPECT_EQ(read(m_stream, 10, S_OK), "0123456789");
    IStream* clone = nullptr;
    ASSERT_EQ(m_stream->Clone(&clone), S_OK);
    EXPECT_EQ(read(clone, 3, S_OK), "abc");
    EXPECT_EQ(read(m_stream, 2, S_OK), "ab");
    clone->Release();

    IStream* copy = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &copy), S_OK);
    ULARGE_INTEGER all;
    all.QuadPart = 1000;
    ULARGE_INTEGER readBytes = {};
    ULARGE_INTEGER written = {};
    EXPECT_EQ(m_stream->CopyTo(copy, all, &readBytes, &written), S_OK);
    EXPECT_EQ(readBytes.QuadPart, 4u);
    EXPECT_EQ(written.QuadPart, 4u);
    EXPECT_EQ(seek(copy, 0, STREAM_SEEK_SET), 0u);
    // A memory stream answers S_OK for a short read.
    EXPECT_EQ(read(copy, 10, S_OK), "cdef");
    copy->Release();
}

TEST_F(ReadOnlyFileStream, WritingIsRefused)
{
    ULONG written = 7;
    EXPECT_EQ(m_stream->Write("x", 1, &written), STG_E_ACCESSDENIED);
    EXPECT_EQ(written, 0u);
    ULARGE_INTEGER size;
    size.QuadPart = 1;
    EXPECT_EQ(m_stream->SetSize(size), STG_E_ACCESSDENIED);
    EXPECT_EQ(m_folder.read("doc.txt"), "0123456789abcdef");
}

TEST_F(ReadOnlyFileStream, OthersMayReadAndDeleteTheFileButNotWriteIt)
{
    const DWORD everyShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE reader = CreateFileW(m_path.c_str(), GENERIC_READ, everyShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    HANDLE writer =
        CreateFileW(m_path.c_str(), GENERIC_WRITE, everyShare, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(m_path.c_str())) << GetLastError();
    // What the stream reads stays until it closes; then the file is gone.
    EXPECT_EQ(read(m_stream, 4, S_OK), "0123");
    m_stream->Release();
    m_stream = nullptr;
    EXPECT_EQ(GetFileAttributesW(m_path.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(ReadOnlyFileStreamOpen, AMissingFileGivesNoStreamAndTheReason)
{
    HRESULT result = S_OK;
    EXPECT_EQ(CReadOnlyFileStream::open(L"C:\\no-such-folder\\doc.txt", result), nullptr);
    EXPECT_EQ(result, HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

}  // namespace
