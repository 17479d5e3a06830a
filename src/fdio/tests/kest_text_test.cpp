/*
 * Checks the text helpers on edge cases: control bytes and DEL in log text, null and undersized
 * buffers, truncation reported through the return value, and whole-number parsing within the range
 * -1 to 65535.
 */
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
    // Filled with 'z' first, so a missing terminator would show up in the string comparisons.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(1, kest_copy_text(out, sizeof out, "abc"));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(0, kest_copy_text(out, sizeof out, "abcd"));
    EXPECT_STREQ("abc", out);
    EXPECT_EQ(1, kest_copy_text(out, sizeof out, nullptr));
    EXPECT_STREQ("", out);
    EXPECT_EQ(0, kest_copy_text(out, 0, "a"));
}

TEST(KestText, WholeNumbersWithinTheirRange)
{
    struct Case {
        const char *text;
        int ok;
        long value;
    } cases[] = {
        {"0", 1, 0}, {"65535", 1, 65535}, {"-1", 1, -1}, {"65536", 0, 0}, {"-2", 0, 0},
        {"", 0, 0}, {"12x", 0, 0}, {"x", 0, 0}, {"99999999999999999999", 0, 0},
    };
    for (const Case &c : cases) {
        // Preset to 7 so a failed parse can be seen to leave the value untouched.
        long value = 7;
        EXPECT_EQ(kest_parse_whole(c.text, -1, 65535, &value), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 7) << c.text;
    }
    long value = 7;
    EXPECT_EQ(kest_parse_whole(nullptr, 0, 1, &value), 0);
}
