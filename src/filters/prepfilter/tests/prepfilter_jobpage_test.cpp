/* "JobPage" stored by prepfilter on a job of a running scheduler (a private
 * cupsd on loopback) and read back with the job-record function. */
#include "prepfilter_run.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "velora_job.h"

namespace {

// Shared by the suite's set-up, tear-down and `held_job`; set once per suite.
std::string g_cupsd_dir;
std::string g_server;

/* Runs a command (argument vector, no shell); its standard output. */
std::string command_output(const std::vector<std::string> &argv, int *verdict)
{
    // Reuses the filter runner to run any program; `argv[0]` serves both as the program and as its
    // first argument.
    FilterInvocation call;
    call.program = argv[0];
    call.args = argv;
    const FilterResult r = run_filter(call);
    *verdict = r.status;
    return r.output;
}

} // namespace

class PrepfilterJobPage : public PrepfilterTest {
protected:
    static void SetUpTestSuite()
    {
        char dir[] = "/tmp/prepfilter-cupsd-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        g_cupsd_dir = dir;
        int verdict = -1;
        std::string env = command_output({CUPSD_FIXTURE, "start", dir}, &verdict);
        ASSERT_EQ(verdict, 0) << env;
        ASSERT_EQ(env.rfind("CUPS_SERVER=", 0), 0u) << env;
        // The reply starts with "CUPS_SERVER=" (12 characters), and the address runs up to the
        // first newline.
        g_server = env.substr(12, env.find('\n') - 12);
        /* Set before the first CUPS call of this process: cupsServer() keeps it. */
        setenv("CUPS_SERVER", g_server.c_str(), 1);
        // One queue per model: lx3100 for the orientation case, lh1100 for the page-count model.
        for (const char *model : {"lx3100", "lh1100"}) {
            std::string ppd = std::string(KEST_PPD_BUILD_DIR) + "/kest-" + model + ".ppd";
            command_output({CUPSD_FIXTURE, "add-queue", dir, model, ppd, "file:///dev/null"}, &verdict);
            ASSERT_EQ(verdict, 0) << model;
        }
    }

    static void TearDownTestSuite()
    {
        int verdict = -1;
        // All jobs are cancelled and purged before the scheduler stops, then its folder is
        // removed.
        command_output({"/usr/bin/cancel", "-h", g_server, "-a", "-x"}, &verdict);
        command_output({CUPSD_FIXTURE, "stop", g_cupsd_dir}, &verdict);
        command_output({"/bin/rm", "-rf", g_cupsd_dir}, &verdict);
    }

    /* A held job on `queue` owned by alice; its id. */
    int held_job(const char *queue, const std::string &file)
    {
        int verdict = -1;
        // `-H hold` keeps the job from printing, so its record stays for the filter to store
        // "JobPage" on.
        std::string reply = command_output({"/usr/bin/lp", "-h", g_server, "-d", queue, "-H", "hold", "-U",
                                            "alice", "-t", "report", file},
                                           &verdict);
        EXPECT_EQ(verdict, 0) << reply;
        int id = 0;
        std::string prefix = std::string("request id is ") + queue + "-";
        // For example, "request id is lx3100-17" gives 17; a reply without the prefix leaves 0 and
        // fails the check below.
        if (reply.rfind(prefix, 0) == 0)
            id = atoi(reply.c_str() + prefix.size());
        EXPECT_GT(id, 0) << reply;
        return id;
    }
};

TEST_F(PrepfilterJobPage, FirstPageOrientationIsStoredOnTheJob)
{
    const struct {
        const char *document;
        int orientation;
    } cases[] = {{"landscape.pdf", 1}, {"text.pdf", 0}};
    for (const auto &c : cases) {
        int id = held_job("lx3100", fixture(c.document));
        PrepfilterJob job;
        // The scheduler's job id is passed as argv[1], so `setJobAttr` writes to that held job.
        job.job_id = std::to_string(id);
        job.input = fixture(c.document);
        PrepfilterResult r = run(job);
        ASSERT_EQ(r.status, 0) << r.log;

        int value = -1;
        ASSERT_EQ(getJobAttr(id, &value), 0);
        EXPECT_EQ(value, c.orientation) << c.document;
    }
}

TEST_F(PrepfilterJobPage, PageCountModelsStoreTheFinalPageCount)
{
    int id = held_job("lh1100", fixture("landscape.pdf"));
    PrepfilterJob job;
    job.model = "lh1100";
    job.job_id = std::to_string(id);
    job.input = numbered(5);
    job.options = "Poster=2";
    PrepfilterResult r = run(job);
    ASSERT_EQ(r.status, 0) << r.log;

    int value = -1;
    ASSERT_EQ(getJobAttr(id, &value), 0);
    // Poster=2 splits each page into four, so 5 pages end as 20.
    EXPECT_EQ(value, 20);
}
