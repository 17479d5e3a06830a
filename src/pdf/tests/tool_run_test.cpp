/*
 * Checks the process runner: velora_run_tool with given stdin and stdout descriptors, and
 * velora_run_tool_capture, which returns the tool's output in a malloc'd buffer that capture
 * copies and frees. The tests check that arguments reach the program unchanged without a shell.
 * They also check the verdicts for a failing, a signalled and a missing program, and that the
 * child sees only the descriptors it was given.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "tool_run.h"

namespace {

std::string capture(const char *const argv[], int *verdict)
{
    char *out = nullptr;
    size_t len = 0;
    *verdict = velora_run_tool_capture(argv[0], argv, "test tool", &out, &len);
    std::string text = out ? std::string(out, len) : "";
    free(out);
    return text;
}

} // namespace

TEST(ToolRun, ArgumentsReachTheToolVerbatimWithoutAShell)
{
    // mkstemp reserves a fresh name, and the unlink frees it, so the marker must not exist unless
    // a command creates it.
    char marker[] = "/tmp/velora-tool-run-XXXXXX";
    int fd = mkstemp(marker);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(marker);

    const std::string hostile = std::string("A4\"; touch ") + marker + " $(touch " + marker + ") `touch " +
                                marker + "`\n'x'";
    const char *const argv[] = {"/usr/bin/printf", "%s", hostile.c_str(), nullptr};
    int verdict = -1;
    // printf "%s" writes the argument back unchanged, quotes, $(), backticks and newline included.
    EXPECT_EQ(capture(argv, &verdict), hostile);
    EXPECT_EQ(verdict, 0);
    EXPECT_NE(access(marker, F_OK), 0) << "a command ran from the argument";
}

TEST(ToolRun, ExitStatusAndSignalsAreReported)
{
    const char *const fails[] = {"/bin/false", nullptr};
    EXPECT_EQ(velora_run_tool(fails[0], fails, -1, -1, "false"), 1);

    const char *const killed[] = {"/bin/sh", "-c", "kill -9 $$", nullptr};
    // A tool killed by SIGKILL reports the signal number, 9; a program that cannot be executed
    // reports 127.
    EXPECT_EQ(velora_run_tool(killed[0], killed, -1, -1, "sh"), 9);

    const char *const missing[] = {"/nonexistent/tool", nullptr};
    EXPECT_EQ(velora_run_tool(missing[0], missing, -1, -1, "missing"), 127);
}

TEST(ToolRun, StandardStreamsAreTheGivenDescriptors)
{
    char in_path[] = "/tmp/velora-tool-in-XXXXXX";
    char out_path[] = "/tmp/velora-tool-out-XXXXXX";
    int in = mkstemp(in_path), out = mkstemp(out_path);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(in, "page data", 9), 9);
    lseek(in, 0, SEEK_SET);

    const char *const cat[] = {"/bin/cat", nullptr};
    // cat copies the nine bytes from the given input descriptor to the given output descriptor.
    EXPECT_EQ(velora_run_tool(cat[0], cat, in, out, "cat"), 0);
    char buf[32] = {};
    EXPECT_EQ(pread(out, buf, sizeof buf, 0), 9);
    EXPECT_STREQ(buf, "page data");

    /* The tool sees none of the parent's other descriptors. */
    std::string probe = "test -e /proc/self/fd/" + std::to_string(in > out ? in : out);
    const char *const sh[] = {"/bin/sh", "-c", probe.c_str(), nullptr};
    EXPECT_EQ(velora_run_tool(sh[0], sh, -1, -1, "sh"), 1);

    close(in);
    close(out);
    unlink(in_path);
    unlink(out_path);
}
