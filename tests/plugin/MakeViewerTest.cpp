// makeViewer when memory runs out: a null handle and its log line, never an
// exception out of the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "plugin/PluginEntry.h"
#include "support/FailingHeap.h"
#include "support/FakeEngineStream.h"
#include "support/LogCapture.h"

namespace {

const char exceptionLine[] = "Unknown exception accessing IFilter, returning 0 from makeViewer\r\n";

TEST(MakeViewer, RefusedMemoryForTheObjectGivesNullAndItsLogLine)
{
    FakeEngineStream stream("text");
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &stream.record();
    LogCapture capture;
    void* handle;
    {
        HeapFailure failure(0, 1);
        handle = makeViewer(&request);
        EXPECT_EQ(failure.refusals(), 1);
    }
    EXPECT_EQ(handle, nullptr);
    const std::vector<std::string> lines = capture.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), exceptionLine);
}

}  // namespace
