/* Jobs that end early: one cancelled while its tools run (Ghostscript, the
 * scaling script) stops them and everything they started, removes the
 * job's temporary files and exits at once; one that meets a full disk says
 * why it failed. */
#include "prepfilter_run.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "child_processes.h"
#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

/* Whether `parent` has a child process now (a tool it runs). */
bool has_child(pid_t parent)
{
    for (const std::string &name : folder_entries("/proc")) {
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
        PrepfilterTest::TearDown();
    }

    /* Starts the filter on `input` with its own TMPDIR; its output goes
     * nowhere. With `wrapper`, that program runs with the filter's command
     * line after it. */
    std::unique_ptr<FilterProcess> start(const std::string &model, const std::string &options,
                                         const std::string &input, const std::vector<std::string> &wrapper = {})
    {
        FilterInvocation call = invocation({"42", "alice", "report.pdf", "1", options}, input, model);
        call.env["TMPDIR"] = jobtmp_;
        call.env["CUPS_SERVER"] = "127.0.0.1:9";
        call.stdout_file = "/dev/null";
        if (!wrapper.empty()) {
            call.program = wrapper[0];
            call.args.insert(call.args.begin(), wrapper.begin(), wrapper.end());
        }
        return std::make_unique<FilterProcess>(call);
    }

    std::string jobtmp_;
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
        std::unique_ptr<FilterProcess> job = start(c.model, c.options, input);
        /* Cancel while a tool runs, which is the case that can leave things behind. */
        auto deadline = Clock::now() + std::chrono::seconds(20);
        while (!has_child(job->pid()) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_TRUE(job->running()) << "the job ended before the cancel:\n" << job->log_so_far();
        auto sent = Clock::now();
        kill(job->pid(), SIGTERM);

        const FilterResult r = job->wait();
        double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
        /* Prompt, not after the tool's whole run; the bound leaves room for a
         * loaded machine and the sanitizer's checks at exit. */
        const double stop_wait = 5.0;
        EXPECT_LT(seconds, stop_wait) << r.log;
        EXPECT_EQ(r.status, 1);
        double left = seconds < stop_wait ? stop_wait - seconds : 0;
        EXPECT_EQ(leftover_children(left), std::vector<std::string>{}) << r.log;
        EXPECT_EQ(folder_entries(jobtmp_), std::vector<std::string>{}) << r.log;

        const std::string &text = r.log;
        EXPECT_NE(text.find("DEBUG: Job canceled in prepfilter.\n"), std::string::npos) << text;
        /* The tool running at the signal is stopped; should it have ended just
         * before, the next one is not started. Either way the cancel reached it. */
        EXPECT_TRUE(text.find("stopped: the job was canceled.") != std::string::npos ||
                    text.find("not started: the job was canceled.") != std::string::npos)
            << text;
        for (const std::string &name : folder_entries(jobtmp_))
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
    const FilterResult r =
        start("lx3100", "", fixture("long120.pdf"), {"/usr/bin/unshare", "-rm", "/bin/sh", script})->wait();
    unlink(script.c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.log.find("ERROR: Unable to copy the print file: No space left on device\n"), std::string::npos)
        << r.log;
}

} // namespace
