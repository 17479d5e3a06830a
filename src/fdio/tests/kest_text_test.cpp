#include "kest_text.h"

#include <gtest/gtest.h>

#include <cstring>

// Control bytes never reach a log line; null and tiny buffers are safe.
TEST(KestText, LogSafeReplacesControlBytes)
{
    char out[16];
    EXPECT_STREQ("a?PAGE: 9?b", kest_log_safe("a\nPAGE: 9\rb", out, sizeof out));
    EXPECT_STREQ("x?y", kest_log_safe("x\x7Fy", out, sizeof out));
    EXPECT_STREQ("", kest_log_safe(nullptr, out, sizeof out));
    EXPECT_STREQ("abc", kest_log_safe("abcdef", out, 4));
    EXPECT_STREQ("", kest_log_safe("abc", nullptr, 4));
    EXPECT_STREQ("", kest_log_safe("abc", out, 0));
}

TEST(KestText, CopyCutsAndSaysSo)
{
    char out[4];
    memset(out, 'z', sizeof out);
    EXPECT_EQ(1, kest_copy_text(out, sizeof out, "abc"));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(0, kest_copy_text(out, sizeof out, "abcd"));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(1, kest_copy_text(out, sizeof out, nullptr));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, kest_copy_text(out, 0, "a"));
}
