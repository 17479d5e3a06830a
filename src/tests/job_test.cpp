/*
 * Tests the job record built from the filter's string arguments, and the reading and writing of a
 * per-job page value on a print scheduler. The record tests check number parsing, the clamping of
 * copies to at least one, the replacement of line breaks with '?' and the cut at 511 bytes. The
 * scheduler tests share one scheduler started by a shell fixture for the whole suite, one queue
 * and one held job whose id every test uses. SetUp fails each test when the scheduler or the job
 * is missing. A last test aims at a closed loopback port to check the failure path.
 */
#include "velora_job.h"

#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(JobRecord, ArgumentsAreReadAndCleaned)
{
    // Stderr is captured only to keep the record's log out of the test output; the text is dropped
    // at once.
    CaptureStderr();
    // The newline and carriage return could let a caller's text start a new stderr line that reads
    // as a status message; the checks below expect each to become '?'.
    velora_job *job = init_velora_job("42", "alice\nSTATE: +x", "report\r1", "3");
    GetCapturedStderr();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->job_id, 42);
    EXPECT_EQ(job->job_copies, 3);
    EXPECT_STREQ(job->job_user, "alice?STATE: +x");
    EXPECT_STREQ(job->job_title, "report?1");
    // The owner is not one of the arguments, so only its presence is checked.
    EXPECT_STRNE(job->job_owner, "");
    EXPECT_EQ(job->job_pages, 0);
    EXPECT_EQ(job->job_printed_num, 0);
    release_velora_job(job);
    // Releasing null must be a no-op.
    release_velora_job(nullptr);
}

// Later steps divide by the copies; CUPS always passes at least one.
TEST(JobRecord, CopiesBelowOneCountAsOne)
{
    // Zero, negative, non-numeric, empty and out-of-range strings all end as 1 copy; the id "x"
    // reads as 0 and a null user as an empty string.
    for (const char *copies : {"0", "-2", "abc", "", "99999999999999"}) {
        CaptureStderr();
        velora_job *job = init_velora_job("x", nullptr, nullptr, copies);
        GetCapturedStderr();
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->job_copies, 1) << copies;
        EXPECT_EQ(job->job_id, 0);
        EXPECT_STREQ(job->job_user, "");
        release_velora_job(job);
    }
    CaptureStderr();
    // A 2000-byte user keeps its first 511 bytes and logs the cut; null copies also give 1.
    velora_job *job = init_velora_job("1", std::string(2000, 'u').c_str(), "t", nullptr);
    EXPECT_NE(GetCapturedStderr().find("Job text longer than 511 bytes was cut."), std::string::npos);
    EXPECT_EQ(std::string(job->job_user), std::string(511, 'u'));
    EXPECT_EQ(job->job_copies, 1);
    release_velora_job(job);
}

// "JobPage" on a real scheduler started for the test on a loopback port.
class JobPageOnScheduler : public testing::Test {
protected:
    // Runs once for the suite. Any failed step leaves server_ empty or job_id_ at 0 instead of
    // aborting, so SetUp can report the cause in each test.
    static void SetUpTestSuite()
    {
        dir_ = new TempDir();
        std::string start = std::string("bash ") + KEST_CUPSD_FIXTURE + " start " + dir_->path() + " 2>&1";
        FILE *out = popen(start.c_str(), "r");
        char line[256] = "";
        // The fixture prints the scheduler's address on a CUPS_SERVER= line; the text after it, up
        // to the newline, is kept.
        while (out && fgets(line, sizeof line, out))
            if (!strncmp(line, "CUPS_SERVER=", 12))
                server_ = std::string(line + 12, strcspn(line + 12, "\n"));
        if (out)
            pclose(out);
        if (server_.empty())
            return;
        // The code under test finds the scheduler through this variable.
        setenv("CUPS_SERVER", server_.c_str(), 1);
        std::string queue = std::string("bash ") + KEST_CUPSD_FIXTURE + " add-queue " + dir_->path() + " q " +
                            generated_ppd("kest-lx3100.ppd") + " socket://127.0.0.1:9 >/dev/null 2>&1";
        write_file(dir_->file("doc.txt"), "hello\n");
        std::string submit = "lp -h " + server_ + " -d q -U alice -H hold -o raw " + dir_->file("doc.txt");
        // The job is held so it stays on the scheduler for the tests to write to; the queue's
        // device on port 9 is never reached.
        if (system(queue.c_str()) == 0 && (out = popen(submit.c_str(), "r"))) {
            // "request id is q-N (1 file(s))"
            if (fgets(line, sizeof line, out) && sscanf(line, "request id is q-%d", &job_id_) != 1)
                job_id_ = 0;
            pclose(out);
        }
    }

    static void TearDownTestSuite()
    {
        std::string stop = std::string("bash ") + KEST_CUPSD_FIXTURE + " stop " + dir_->path();
        if (system(stop.c_str()) != 0)
            fprintf(stderr, "stopping the test scheduler failed\n");
        // Removes the address set in SetUpTestSuite so later suites are not sent to a stopped
        // scheduler.
        unsetenv("CUPS_SERVER");
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(server_.empty()) << "the test scheduler did not start";
        ASSERT_GT(job_id_, 0) << "no held job on the test scheduler";
    }

    static TempDir *dir_;
    static std::string server_;
    static int job_id_;
};

TempDir *JobPageOnScheduler::dir_ = nullptr;
std::string JobPageOnScheduler::server_;
int JobPageOnScheduler::job_id_ = 0;

TEST_F(JobPageOnScheduler, WrittenValueIsReadBack)
{
    int value = -7;
    CaptureStderr();
    // Before any write the read fails with -1, leaves value untouched, and logs the job URI ending
    // in /jobs/ and the id.
    EXPECT_EQ(getJobAttr(job_id_, &value), -1);  // not set yet
    std::string log = GetCapturedStderr();
    EXPECT_EQ(value, -7);
    EXPECT_NE(log.find("DEBUG: jobURI:ipp://localhost:"), std::string::npos);
    EXPECT_NE(log.find("/jobs/" + std::to_string(job_id_) + "\n"), std::string::npos);

    CaptureStderr();
    EXPECT_EQ(setJobAttr(job_id_, "alice", 1), 0);
    EXPECT_EQ(getJobAttr(job_id_, &value), 0);
    EXPECT_EQ(value, 1);
    // A second write replaces the first value.
    EXPECT_EQ(setJobAttr(job_id_, "alice", 12), 0);
    EXPECT_EQ(getJobAttr(job_id_, &value), 0);
    EXPECT_EQ(value, 12);
    GetCapturedStderr();
}

TEST_F(JobPageOnScheduler, UnknownJobFailsWithTheSchedulersReason)
{
    int value = 5;
    CaptureStderr();
    // An id 1000 past the held job names no job; both calls fail, log the scheduler's error and
    // leave value as it was.
    EXPECT_EQ(setJobAttr(job_id_ + 1000, "alice", 1), -1);
    EXPECT_EQ(getJobAttr(job_id_ + 1000, &value), -1);
    std::string log = GetCapturedStderr();
    EXPECT_EQ(value, 5);
    EXPECT_NE(log.find("DEBUG: Failed to do request with error ("), std::string::npos);
}

TEST(JobPageWithoutScheduler, FailsCleanly)
{
    // Nothing listens on loopback port 1; ScopedEnv restores the variable when the test ends.
    ScopedEnv server("CUPS_SERVER", "127.0.0.1:1");
    int value = 3;
    CaptureStderr();
    EXPECT_EQ(setJobAttr(1, "alice", 1), -1);
    EXPECT_EQ(getJobAttr(1, &value), -1);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: Failed to do request with error ("), std::string::npos);
    EXPECT_EQ(value, 3);
}
