// Linked into the test programs that CTest runs once for each vector path
// of the text kernels (OSV_TEST_VECTOR_PATH, osv_add_tests VECTOR_PATHS): a
// run for a path the processor lacks is skipped, and a run whose setting
// did not take is an error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "text/TextKernels.h"

namespace {

class VectorPathRun : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* setting = std::getenv("OSV_TEST_VECTOR_PATH");
        if (setting == nullptr) return;
        for (VectorPath path : {VectorPath::scalar, VectorPath::sse2, VectorPath::avx2}) {
            if (std::strcmp(setting, vectorPathName(path)) != 0) continue;
            if (!processorHas(path)) GTEST_SKIP() << "the processor has no " << setting;
            ASSERT_EQ(vectorPathName(vectorPath()), std::string(setting));
            return;
        }
        FAIL() << "OSV_TEST_VECTOR_PATH names no vector path: " << setting;
    }
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new VectorPathRun);

}  // namespace
