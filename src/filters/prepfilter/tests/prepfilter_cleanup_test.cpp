/* Jobs that end early: one cancelled while its tools run (Ghostscript, the
 * scaling script) stops them and everything they started, removes the
 * job's temporary files and exits at once; one that meets a full disk says
 * why it failed. */
#include "prepfilter_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "child_processes.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> entries(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(dir);
    }
    return names;
}

/* Whether `parent` has a child process now (a tool it runs). */
bool has_child(pid_t parent)
{
    for (const std::string &name : entries("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream f("/proc/" + name + "/stat");
        std::string line;
        std::getline(f, line);
        size_t close = line.rfind(')');
        int ppid = 0;
        char state = 0;
        if (close != std::string::npos && sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 &&
            ppid == parent && state != 'Z')
            return true;
    }
    return false;
}

class PrepfilterCleanup : public PrepfilterTest {
protected:
    void SetUp() override
    {
        PrepfilterTest::SetUp();
        ASSERT_TRUE(adopt_orphans());
        jobtmp_ = tmpdir_ + "/job";
        ASSERT_EQ(mkdir(jobtmp_.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        rmdir(jobtmp_.c_str());
        unlink(log_.c_str());
        PrepfilterTest::TearDown();
    }

    /* Starts the filter on `input` with its own TMPDIR; its output goes
     * nowhere, its log to log_. With `wrapper`, that program runs with the
     * filter's command line after it. */
    pid_t start(const std::string &model, const std::string &options, const std::string &input,
                const std::vector<std::string> &wrapper = {})
    {
        log_ = tmpdir_ + "/cancel.log";
        std::string ppd = std::string(KEST_PPD_BUILD_DIR) + "/kest-" + model + ".ppd";
        pid_t pid = fork();
        if (pid == 0) {
            setenv("PPD", ppd.c_str(), 1);
            setenv("TMPDIR", jobtmp_.c_str(), 1);
            setenv("KEST_STAGING_ROOT", staging_.c_str(), 1);
            setenv("CUPS_SERVER", "127.0.0.1:9", 1);
            unsetenv("DEVICE_URI");
            int in = open(input.c_str(), O_RDONLY);
            int out = open("/dev/null", O_WRONLY);
            int err = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0)
                _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<const char *> argv;
            for (const std::string &word : wrapper)
                argv.push_back(word.c_str());
            for (const char *word : {PREPFILTER_BINARY, "42", "alice", "report.pdf", "1"})
                argv.push_back(word);
            argv.push_back(options.c_str());
            argv.push_back(nullptr);
            execv(argv[0], const_cast<char *const *>(argv.data()));
            _exit(127);
        }
        return pid;
    }

    std::string log() const
    {
        std::ifstream f(log_);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    std::string jobtmp_, log_;
};

TEST_F(PrepfilterCleanup, SigtermStopsTheToolsAndLeavesNothing)
{
    const std::string input = joined({fixture("long120.pdf"), numbered(14)}); /* 134 pages */
    struct Case {
        const char *what, *model, *options;
    } cases[] = {
        {"poster", "av1100", "Poster=2"},
        {"blank pages", "lx3100", "SkipBlankPage=True"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pid_t pid = start(c.model, c.options, input);
        ASSERT_GT(pid, 0);
        /* Cancel while a tool runs, which is the case that can leave things behind. */
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!has_child(pid) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the job ended before the cancel:\n" << log();
        auto sent = Clock::now();
        kill(pid, SIGTERM);

        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        EXPECT_LT(seconds, 1.0) << log();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        double left = seconds < 1.0 ? 1.0 - seconds : 0;
        EXPECT_EQ(leftover_children(left), std::vector<std::string>{}) << log();
        EXPECT_EQ(entries(jobtmp_), std::vector<std::string>{}) << log();

        std::string text = log();
        EXPECT_NE(text.find("DEBUG: Job canceled in prepfilter.\n"), std::string::npos) << text;
        /* The tool running at the signal is stopped; should it have ended just
         * before, the next one is not started. Either way the cancel reached it. */
        EXPECT_TRUE(text.find("stopped: the job was canceled.") != std::string::npos ||
                    text.find("not started: the job was canceled.") != std::string::npos)
            << text;
        for (const std::string &name : entries(jobtmp_))
            unlink((jobtmp_ + "/" + name).c_str());
    }
}

TEST_F(PrepfilterCleanup, FullTemporaryFolderIsNamedInTheError)
{
    /* TMPDIR on a file system of 64 KiB, in a mount namespace of its own. */
    if (system("unshare -rm true 2>/dev/null") != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const std::string script = tmpdir_ + "/full-disk.sh";
    std::ofstream(script) << "mount -t tmpfs -o size=64k tmpfs \"$TMPDIR\" && exec \"$@\"\n";
    pid_t pid = start("lx3100", "", fixture("long120.pdf"), {"/usr/bin/unshare", "-rm", "/bin/sh", script});
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    unlink(script.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(log().find("ERROR: Unable to copy the print file: No space left on device\n"), std::string::npos)
        << log();
}

} // namespace
