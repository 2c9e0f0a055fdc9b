#include <gtest/gtest.h>

#include <cerrno>

#include "platform/Platform.h"

namespace {

TEST(BoundedGetenv, ReportsTheSizeItNeeds)
{
    ASSERT_EQ(_putenv_s("OSV_PLATFORM_TEST", "abcdefghijk"), 0);
    std::size_t required = 0;
    char small[8];
    EXPECT_EQ(getenv_s(&required, small, sizeof small, "OSV_PLATFORM_TEST"), ERANGE);
    EXPECT_EQ(required, 12u);

    char enough[16];
    EXPECT_EQ(getenv_s(&required, enough, sizeof enough, "OSV_PLATFORM_TEST"), 0);
    EXPECT_STREQ(enough, "abcdefghijk");

    // A removed variable needs nothing; C libraries differ on whether that
    // is an error, so callers must not rely on the result or the buffer.
    ASSERT_EQ(_putenv_s("OSV_PLATFORM_TEST", ""), 0);
    required = 99;
    getenv_s(&required, enough, sizeof enough, "OSV_PLATFORM_TEST");
    EXPECT_EQ(required, 0u);
}

}  // namespace
