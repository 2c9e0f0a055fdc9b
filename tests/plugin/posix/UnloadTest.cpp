// Linux: the library takes its fault handlers out when it unloads. A
// process that had a SIGSEGV handler of its own loads the library, converts
// a document on a thread (the guarded calls install the library's
// handlers), unloads it and then faults: its own handler runs, not code
// that is gone (before, the process ended with SIGSEGV in the unmapped
// handler). In a child process of its own.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>

#include "engine/HostRecords.h"
#include "filters/ScriptCrash.h"
#include "host/PluginLibrary.h"
#include "support/ScratchFolder.h"

namespace {

void exitWithFortyTwo(int)
{
    _exit(42);
}

void convertOnce(const PluginLibrary& library, const std::string& path)
{
    InputStreamRecord input;
    std::memset(&input, 0, sizeof input);
    input.fileName = path.c_str();
    input.size32 = 4;
    ViewerRequest request;
    std::memset(&request, 0, sizeof request);
    request.input = &input;
    void* handle = library.info().makeViewerFn(&request);
    if (handle == nullptr) _exit(4);
    library.info().destroyFn(handle);
}

TEST(PluginUnloadDeathTest, AFaultAfterUnloadReachesTheHandlerInstalledBefore)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchFolder folder("plugin-unload");
    const std::string path = folder.write("a.txt", "text");
    EXPECT_EXIT(
        {
            signal(SIGSEGV, &exitWithFortyTwo);
            {
                PluginLibrary library(OSV_PLUGIN_FILE);
                if (!library.isLoaded()) _exit(3);
                // On a thread that has ended before the unload, as the
                // system keeps a library loaded for the thread-local
                // objects of threads still running.
                std::thread([&] { convertOnce(library, path); }).join();
            }
            // Gone for good: nothing keeps it loaded.
            if (dlopen(OSV_PLUGIN_FILE, RTLD_NOW | RTLD_NOLOAD) != nullptr) _exit(5);
            crashAsScripted({CrashKind::nullWrite, 0});
            _exit(6);
        },
        ::testing::ExitedWithCode(42), "");
}

}  // namespace
