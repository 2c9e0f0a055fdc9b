// The progress bar's drawing, caught in a file.
#include <gtest/gtest.h>

#include <string>

#include "host/ProgressBar.h"
#include "support/ScratchFolder.h"

namespace {

std::string bar(int hashes, const char* percent)
{
    return "\r[" + std::string(hashes, '#') + std::string(40 - hashes, '.') + "] " + percent + "%";
}

TEST(ProgressBar, RedrawsOnlyWhenThePercentageChangesAndClearsAtTheEnd)
{
    ScratchFolder folder("progress");
    {
        TextOutput terminal;
        ASSERT_TRUE(terminal.create((folder.path() / "bar").string()));
        ProgressBar progress(terminal);
        for (int value : {0, 5, 9, 10, 499, -3, 1000, 2000}) progress.show(value);
        progress.finish();
        progress.finish();
    }
    EXPECT_EQ(folder.read("bar"), bar(0, "  0") + bar(0, "  1") + bar(19, " 49") + bar(0, "  0") +
                                      bar(40, "100") + "\r" + std::string(47, ' ') + "\r");
}

TEST(ProgressBar, NothingDrawnNothingCleared)
{
    ScratchFolder folder("progress-none");
    {
        TextOutput terminal;
        ASSERT_TRUE(terminal.create((folder.path() / "bar").string()));
        ProgressBar(terminal).finish();
    }
    EXPECT_EQ(folder.read("bar"), "");
}

}  // namespace
