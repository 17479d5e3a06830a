// kilda's debug dump of the screened page: written only when asked for, only
// into a private folder, never over an existing file or through a link.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cms_debug_dump.h"
#include "cms_test_page.h"

namespace {

// The name the dump of print_page's 16 x 4 page is expected under; every test looks for the dump
// at exactly this name.
const char *kDumpName = "ht_single_8bit_16_4_0.raw";

// Each test gets a fresh folder under /tmp from mkdtemp, which creates it with mode 0700. The dump
// variable is unset at both ends so that no setting carries over between tests.
class DebugDump : public testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/cms-dump-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(tmpl));
        root = tmpl;
        // This clears any value inherited from the environment, which could otherwise switch the
        // dump on for the test that expects none.
        unsetenv(CMS_DEBUG_DIR_ENV);
    }
    void TearDown() override
    {
        unsetenv(CMS_DEBUG_DIR_ENV);
        // This removes the whole tree, including any links and files a test planted; the path is
        // quoted for the shell.
        ASSERT_EQ(0, system(("rm -rf '" + root + "'").c_str()));
    }
    // Screens a 16 x 4 half-grey page with kilda and returns the device bytes.
    std::vector<uint8_t> print_page()
    {
        // The grey level is x * 16, so the columns run 0, 16, ..., 240 and every row is the same.
        TestPage p = grey_page(16, 4, [](int x, int) { return (uint8_t)(x * 16); });
        // Standard error is captured and thrown away so that the library's log stays out of the
        // test output.
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, p.run(CMS_PLATFORM_kilda));
        testing::internal::GetCapturedStderr();
        return p.out;
    }
    // mkdir's mode is reduced by the process umask, so chmod afterwards sets exactly the mode
    // asked for: 0755 stays 0755 even under a umask of 077.
    std::string folder(const char *name, mode_t mode)
    {
        const std::string path = root + "/" + name;
        EXPECT_EQ(0, mkdir(path.c_str(), mode));
        EXPECT_EQ(0, chmod(path.c_str(), mode));
        return path;
    }
    static std::string read_file(const std::string &path)
    {
        // The whole file is read as bytes; a file that does not exist reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string root;
};

TEST_F(DebugDump, NothingIsWrittenUnlessAsked)
{
    // The run happens from inside root, so a dump written relative to the current folder would
    // show up there.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(root.c_str()));
    print_page();
    EXPECT_NE(0, access(kDumpName, F_OK));
    ASSERT_EQ(0, chdir(cwd));
}

TEST_F(DebugDump, WritesTheGreyPreviewIntoAPrivateFolder)
{
    const std::string dir = folder("private", 0700);
    setenv(CMS_DEBUG_DIR_ENV, dir.c_str(), 1);
    const std::vector<uint8_t> device = print_page();
    const std::string path = dir + "/" + kDumpName;
    struct stat st;
    // lstat reports on the name itself, so a link planted at this name would not pass for the
    // file.
    ASSERT_EQ(0, lstat(path.c_str(), &st));
    // Only the permission bits are compared: owner read and write, nothing for group or others.
    EXPECT_EQ(0600u, st.st_mode & 0777);
    const std::string dump = read_file(path);
    // The dump holds one byte per pixel, 16 * 4 = 64 bytes.
    ASSERT_EQ(16u * 4u, dump.size());
    const std::vector<int> levels = unpack_levels(device.data(), 16, 4, 2, 1);
    // Each preview byte is 255 wherever the device image has a nonzero level at that pixel and 0
    // elsewhere, so the preview matches the printed page pixel for pixel.
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i] ? 255 : 0, (uint8_t)dump[i]) << i;
}

TEST_F(DebugDump, NeverReplacesAFileOrFollowsALink)
{
    const std::string dir = folder("private", 0700);
    setenv(CMS_DEBUG_DIR_ENV, dir.c_str(), 1);
    const std::string victim = root + "/victim";
    std::ofstream(victim) << "precious";
    // This plants a link at the dump's name that points outside the folder; a write through it
    // would change victim.
    ASSERT_EQ(0, symlink(victim.c_str(), (dir + "/" + kDumpName).c_str()));
    print_page();
    EXPECT_EQ("precious", read_file(victim));

    // Second case: a plain file already sitting at the name must keep its contents.
    ASSERT_EQ(0, unlink((dir + "/" + kDumpName).c_str()));
    std::ofstream(dir + "/" + kDumpName) << "earlier page";
    print_page();
    EXPECT_EQ("earlier page", read_file(dir + "/" + kDumpName));
}

TEST_F(DebugDump, RefusesFoldersThatAreNotPrivate)
{
    // A folder that others can read and enter must not receive the dump.
    const std::string open_dir = folder("shared", 0755);
    setenv(CMS_DEBUG_DIR_ENV, open_dir.c_str(), 1);
    print_page();
    EXPECT_NE(0, access((open_dir + "/" + kDumpName).c_str(), F_OK));

    // The link's target is itself 0700, so only the link in the path can be why nothing is
    // written.
    const std::string target = folder("target", 0700);
    const std::string link = root + "/link";
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    setenv(CMS_DEBUG_DIR_ENV, link.c_str(), 1);
    print_page();
    EXPECT_NE(0, access((target + "/" + kDumpName).c_str(), F_OK));
}

} // namespace
