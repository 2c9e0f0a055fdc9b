// Every allocation of opening a document refused in turn: each refusal ends
// in a null handle with its log line or in the complete output, and nothing
// is left allocated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plugin/CFileParserBase.h"
#include "plugin/PluginEntry.h"
#include "support/FailingHeap.h"
#include "support/FakeEngineStream.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

namespace {

std::string readAll(void* handle)
{
    std::string out;
    char buffer[256];
    for (;;) {
        BlockRecord block = {};
        block.capacity = sizeof buffer;
        block.buffer = buffer;
        viewerRead(handle, &block);
        if (block.count <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(block.count));
    }
}

TEST(MakeViewerMemory, EveryRefusalGivesNullOrTheWholeText)
{
    ScratchFolder folder("plugin-memory");
    const std::string path = folder.text() + "/doc.txt";
    std::ofstream(path, std::ios::binary) << "first\nsecond\n";
    FakeEngineStream stream("first\nsecond\n");
    stream.record().fileName = path.c_str();
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &stream.record();
    request.outputFormat = 107;

    LogCapture capture;
    int nulls = 0;
    for (int granted = 0; granted < 10000; ++granted) {
        capture.clear();
        void* handle;
        int refusals;
        {
            HeapFailure failure(granted, 1);
            handle = makeViewer(&request);
            refusals = failure.refusals();
        }
        if (handle == nullptr) {
            ++nulls;
            const std::vector<std::string> lines = capture.lines();
            ASSERT_FALSE(lines.empty()) << granted;
            const std::string last = lines.back().substr(lines.back().find_first_not_of('\t'));
            EXPECT_EQ(last, "Unknown exception accessing IFilter, returning 0 from makeViewer\r\n")
                << granted;
            continue;
        }
        EXPECT_EQ(readAll(handle), "first\r\nsecond\r\n") << granted;
        viewerDestroy(handle);
        if (refusals == 0) break;
    }
    EXPECT_GT(nulls, 3);
}

}  // namespace
