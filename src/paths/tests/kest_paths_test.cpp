/*
 * Checks kest_path under the environment it reads: the path is unchanged without a staging root
 * and prefixed by the root when one is set. The result is null, with an emptied buffer, when a
 * 300-byte root cannot fit 256 bytes. Tests that set the variable unset it again, so later tests
 * see no root.
 */
#include "kest_paths.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

TEST(KestPath, InstalledPathUnchangedWithoutStagingRoot)
{
    unsetenv("KEST_STAGING_ROOT");
    char buf[256];
    ASSERT_NE(kest_path(KEST_BACKEND_PATH, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, KEST_BACKEND_PATH);
}

TEST(KestPath, StagingRootPrefixesThePath)
{
    setenv("KEST_STAGING_ROOT", "/tmp/stage", 1);
    char buf[256];
    ASSERT_NE(kest_path(KEST_STATUS_FIFO, buf, sizeof buf), nullptr);
    EXPECT_EQ(std::string(buf), std::string("/tmp/stage") + KEST_STATUS_FIFO);
    unsetenv("KEST_STAGING_ROOT");
}

TEST(KestPath, TooLongResultIsRefusedNotCut)
{
    setenv("KEST_STAGING_ROOT", std::string(300, 'x').c_str(), 1);
    char buf[256];
    EXPECT_EQ(kest_path(KEST_PREFIX, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "");
    unsetenv("KEST_STAGING_ROOT");
}
