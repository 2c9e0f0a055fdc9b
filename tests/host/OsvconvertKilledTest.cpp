// osvconvert killed from outside in the middle of a document whose output
// has spilled into the temporary folder: nothing of it is left there.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"
#include "converter/ScriptFilterInstalled.h"
#include "support/ScratchFolder.h"
#include "support/SpillFiles.h"

namespace {

// Asks until done answers true or seconds have passed; done's last answer.
template <typename Done>
bool waitUntil(int seconds, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(OsvconvertKilled, LeavesNoSpillFileInTheTemporaryFolder)
{
    ScriptFilterInstalled filter;
    ScratchFolder documents("killed");
    ScratchFolder temporary("killed-temporary");
    // A paragraph of 17 MiB, more than memory keeps, and the next one's
    // start, which puts it out; then the filter hangs.
    const std::string path = documents.write(
        "hangs.cks", "chunk text none\ntext/repeat=17825792 x\nchunk text eop\ntext y\nhang get-chunk\n");
    const Settings settings = {
        {"TMPDIR", temporary.text()}, {"TMP", temporary.text()}, {"TEMP", temporary.text()}};
    RunningProgram converting(OSV_OSVCONVERT, {"--format", "utf8", path}, settings);
    ASSERT_TRUE(converting.started());
    ASSERT_TRUE(
        waitUntil(120, [&] { return heldSpillFiles(temporary.text(), converting.id()).size() == 1; }));
    EXPECT_TRUE(converting.kill());
    // The system removes the file with the process's last handle to it.
    EXPECT_TRUE(waitUntil(10, [&] { return spillFilesOnDisk(temporary.text()).empty(); }))
        << spillFilesOnDisk(temporary.text())[0];
}

}  // namespace
