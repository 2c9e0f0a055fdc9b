#include <gtest/gtest.h>

#include <string>

#include "io/CInputFileBuffer.h"
#include "io/DFile.h"
#include "io/StreamBytes.h"
#include "support/ScratchFolder.h"

namespace {

// A request at least as large as the buffer goes around it, straight into
// the caller's memory; the reader goes on where that read ended.
TEST(CInputFileBuffer, ReadsLargeRequestsStraightAndGoesOnFromThere)
{
    ScratchFolder folder("file-buffer");
    const std::string bytes = patterned(300000);
    DFile file;
    ASSERT_EQ(file.open(folder.write("spill.bin", bytes).c_str(), DFile::OPEN_READ), 0);
    CInputFileBuffer reader(file.handle(), 4096);

    std::string out(100000, '\0');
    ASSERT_EQ(reader.read(&out[0], 100000), 100000);
    EXPECT_EQ(out, bytes.substr(0, 100000));
    EXPECT_EQ(reader.tell(), 100000);

    char few[10];
    ASSERT_EQ(reader.read(few, 10), 10);
    EXPECT_EQ(std::string(few, 10), bytes.substr(100000, 10));
    EXPECT_EQ(reader.tell(), 100010);

    ASSERT_TRUE(reader.seek(50));
    std::string rest(400000, '\0');
    ASSERT_EQ(reader.read(&rest[0], 400000), 300000 - 50);
    EXPECT_EQ(rest.substr(0, 300000 - 50), bytes.substr(50));
    EXPECT_EQ(reader.read(few, 10), 0);
}

}  // namespace
