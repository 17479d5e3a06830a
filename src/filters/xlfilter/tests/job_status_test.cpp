// The job-status record and its delivery to the status monitor's FIFO.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "job_status.h"
#include "kest_paths.h"
#include "scoped_env.h"
#include "temp_dir.h"

namespace {

// Each test sets KEST_STAGING_ROOT to its own temporary folder, so the FIFO path that kest_path
// gives lies in a fresh place.
class JobStatus : public testing::Test {
protected:
    void SetUp() override
    {
        staging_ = std::make_unique<ScopedEnv>("KEST_STAGING_ROOT", root_.path().c_str());
        char fifo[1024];
        kest_path(KEST_STATUS_FIFO, fifo, sizeof fifo);
        fifo_ = fifo;
        std::string dir = fifo_.substr(0, fifo_.rfind('/'));
        // kest_path only names the FIFO; its folder is created here so the tests can make the FIFO
        // inside it.
        ASSERT_EQ(system(("mkdir -p '" + dir + "'").c_str()), 0);
        // The flag is global: if an earlier test left it at 1, every later delivery would do
        // nothing.
        do_cancel_flag = 0;
    }
    TempDir root_;
    std::unique_ptr<ScopedEnv> staging_;
    std::string fifo_;
};

TEST_F(JobStatus, RecordLayoutAndCutFields)
{
    // Both texts exceed their fields (256 and 128 bytes), so the record keeps 255 and 127
    // characters plus a terminator.
    const std::string long_queue(300, 'q'), long_user(200, 'u');
    fill_current_job_info(long_queue.c_str(), "4711", long_user.c_str());
    const auto *bytes = reinterpret_cast<const unsigned char *>(&g_current_job_info);
    EXPECT_EQ(sizeof g_current_job_info, 420u);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes)), long_queue.substr(0, 255));
    int32_t id;
    // Fields are read at fixed offsets: id at 256, status at 260, user at 260 + 32 = 292, and byte
    // 419 is the last of the user field.
    memcpy(&id, bytes + 256, 4);
    EXPECT_EQ(id, 4711);
    EXPECT_STREQ(reinterpret_cast<const char *>(bytes + 260), "do_cancel");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(bytes + 292)), long_user.substr(0, 127));
    EXPECT_EQ(bytes[419], 0);
}

TEST_F(JobStatus, MonitorGetsTheRecordOnce)
{
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    // The reader is opened first so that the filter's non-blocking open for writing finds one.
    int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    fill_current_job_info("queue", "12", "alice");

    testing::internal::CaptureStderr();
    cancel_job_via_status_monitor();
    // The second call must write and log nothing, leaving one DEBUG line and one 420-byte record
    // in total.
    cancel_job_via_status_monitor();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG: Write successful.\n");
    EXPECT_EQ(do_cancel_flag, 1);

    unsigned char buf[1024];
    EXPECT_EQ(read(reader, buf, sizeof buf), 420);
    EXPECT_EQ(memcmp(buf, &g_current_job_info, 420), 0);
    close(reader);
}

TEST_F(JobStatus, NoMonitorOrNoFifoStaysSilent)
{
    // Each case must leave the flag at 0 and stderr empty.
    struct Case {
        const char *what;
        void (*make)(const std::string &path);
    } cases[] = {
        {"missing", [](const std::string &) {}},
        {"fifo without reader", [](const std::string &p) { mkfifo(p.c_str(), 0600); }},
        {"regular file", [](const std::string &p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }},
        {"symbolic link to a fifo", [](const std::string &p) {
             std::string target = p + ".real";
             mkfifo(target.c_str(), 0600);
             symlink(target.c_str(), p.c_str());
         }},
    };
    for (const auto &c : cases) {
        // Both paths are removed so that nothing left by the previous case remains.
        unlink(fifo_.c_str());
        unlink((fifo_ + ".real").c_str());
        c.make(fifo_);
        // A reader on the link's target would get the record if the link were followed.
        int reader = open((fifo_ + ".real").c_str(), O_RDONLY | O_NONBLOCK);
        do_cancel_flag = 0;
        testing::internal::CaptureStderr();
        cancel_job_via_status_monitor();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.what;
        EXPECT_EQ(do_cancel_flag, 0) << c.what;
        struct stat st;
        if (stat(fifo_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            EXPECT_EQ(st.st_size, 0) << c.what;
        }
        // Only the symbolic-link case makes the .real FIFO, so only that case gets a reader. A
        // read of 0 or an error means the record never arrived.
        if (reader >= 0) {
            unsigned char buf[8];
            EXPECT_LE(read(reader, buf, sizeof buf), 0) << c.what;
            close(reader);
        }
    }
}

} // namespace
