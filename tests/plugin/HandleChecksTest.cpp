// Engine records the library cannot use: requests that open nothing and
// handles that are not the library's, through the built library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "PluginHarness.h"

namespace {

// A false flag means that piece is passed as null. Each of the three rows below clears exactly one
// flag, so a failure names the single missing piece.
struct RequestCase {
    const char* name;
    bool request;
    bool input;
    bool fileName;
};

class UnusableRequest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(UnusableRequest, GivesANullHandle)
{
    // Stops here if the library did not load, because the calls below go through its function
    // pointers.
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    FakeEngineStream stream("text");
    stream.record().fileName = GetParam().fileName ? "C:\\docs\\report.txt" : nullptr;
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = GetParam().input ? &stream.record() : nullptr;
    EXPECT_EQ(viewer().makeViewerFn(GetParam().request ? &request : nullptr), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableRequest,
                         ::testing::Values(RequestCase{"NoRequest", false, true, true},
                                           RequestCase{"NoInputRecord", true, false, true},
                                           RequestCase{"NoFileName", true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Handles the library never handed out.
struct ForeignCase {
    // withMagic counts only when null is false, since handle() returns before it looks at it.
    const char* name;
    bool null;
    bool withMagic;
};

class ForeignHandle : public ::testing::TestWithParam<ForeignCase> {
protected:
    // Clears the array even for the null case, so that the test's later copy and comparison never
    // read uninitialised bytes.
    void* handle()
    {
        std::memset(m_object, 0, sizeof m_object);
        if (GetParam().null) return nullptr;
        const std::int32_t magic = 0x12345678;
        // Writes four bytes at offset 8, bytes 8 to 11; the rest of the object stays zero.
        if (GetParam().withMagic) std::memcpy(m_object + 8, &magic, sizeof magic);
        return m_object;
    }

    // A member, not a local of handle(), so the pointer stays valid for the whole test and the
    // bytes can be compared afterwards.
    alignas(8) unsigned char m_object[4096];
};

TEST_P(ForeignHandle, IsIgnoredByEveryCallback)
{
    ASSERT_TRUE(plugin().isLoaded()) << plugin().error();
    void* foreign = handle();
    // Must follow handle(), which rewrites the array.
    std::vector<unsigned char> before(m_object, m_object + sizeof m_object);

    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    BlockRecord block;
    std::memset(&block, 0x5A, sizeof block);
    block.capacity = sizeof buffer;
    block.buffer = buffer;
    // Copied after capacity and buffer are set, so a difference can only come from readFn.
    const BlockRecord blockBefore = block;
    viewer().readFn(foreign, &block);
    EXPECT_EQ(std::memcmp(&block, &blockBefore, sizeof block), 0);
    EXPECT_EQ(std::count(buffer, buffer + sizeof buffer, 'x'), static_cast<long>(sizeof buffer));

    DocInfoRecord info;
    std::memset(&info, 0x5A, sizeof info);
    viewer().infoFn(foreign, &info);
    // Counts over the whole record: one byte changed from 0x5A makes the sum fall short of its
    // size.
    EXPECT_EQ(std::count(reinterpret_cast<unsigned char*>(&info), reinterpret_cast<unsigned char*>(&info + 1),
                         0x5A),
              static_cast<long>(sizeof info));

    PositionRecord position = {};
    viewer().seekFn(foreign, &position);
    viewer().destroyFn(foreign);
    // Covers all four callbacks at once, as the snapshot was taken before the first.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), m_object));
}

INSTANTIATE_TEST_SUITE_P(Cases, ForeignHandle,
                         ::testing::Values(ForeignCase{"Null", true, false},
                                           ForeignCase{"Zeroed", false, false},
                                           ForeignCase{"CarryingTheMagic", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
