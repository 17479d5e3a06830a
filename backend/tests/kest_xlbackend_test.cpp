// Runs the real kest-xlbackend program with xlfilter's argument vector.
#include <gtest/gtest.h>

#include "cancel_grace.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct BackendRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The backend fed through a pipe, as xlfilter feeds it, so that the test
// decides when its input ends.
class FedBackend {
public:
    // With `input_file`, standard input is that file in place of the pipe.
    explicit FedBackend(const std::vector<std::string> &args, const std::string &ppd = "",
                        const std::string &input_file = "")
    {
        // A backend that refuses its arguments ends without reading.
        signal(SIGPIPE, SIG_IGN);
        // The directory holds only the out and err files; the input comes through the pipe.
        char dir[] = "/tmp/xlbackend-fed-XXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        int fds[2];
        // The test keeps the write end as input_ and the child's standard input becomes the read
        // end, so the backend takes its splice path as it does under xlfilter.
        EXPECT_EQ(pipe(fds), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // The child closes both original ends; a write end left open in the child would keep
            // the pipe open, and its reads would never see the input end.
            dup2(fds[0], STDIN_FILENO);
            close(fds[0]);
            close(fds[1]);
            // With a file, standard input is reopened on it, and the pipe's read end is no longer
            // used by the child.
            if (!input_file.empty() && !freopen(input_file.c_str(), "rb", stdin))
                _exit(127);
            // device_copies reads PPD, so an unset PPD makes the copies come straight from the
            // argument.
            if (ppd.empty())
                unsetenv("PPD");
            else
                setenv("PPD", ppd.c_str(), 1);
            // dir_ was set before the fork, so the child writes to the same paths that out() and
            // err() read later.
            if (!freopen(out_path().c_str(), "wb", stdout) || !freopen(err_path().c_str(), "wb", stderr))
                _exit(127);
            std::vector<char *> argv;
            for (const auto &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(KEST_XLBACKEND_BIN, argv.data());
            _exit(127);
        }
        // The parent drops its read end, so closing input_ is the only thing that ends the
        // backend's input; with SIGPIPE ignored, a write after the backend has ended fails instead
        // of killing the test.
        close(fds[0]);
        input_ = fds[1];
    }
    // Closes the input first so a backend that is still copying can end on its own; only one still
    // running is killed and reaped before the files are removed.
    ~FedBackend()
    {
        end_input();
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        unlink(out_path().c_str());
        unlink(err_path().c_str());
        rmdir(dir_.c_str());
    }

    pid_t pid() const { return pid_; }
    // A blocking pipe write returns only once every byte is in, while the backend drains them; it
    // is true only when the whole string was accepted.
    bool feed(const std::string &bytes)
    {
        return write(input_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    // Can be called more than once: input_ becomes -1 after the first close.
    void end_input()
    {
        if (input_ >= 0)
            close(input_);
        input_ = -1;
    }
    // Waits up to `seconds` until the backend passed `size` bytes on.
    bool passed(size_t size, double seconds) const
    {
        // Rereads the output file on each poll; the check is for at least size bytes because
        // inserted PJL can make the output longer.
        return wait_until([&] { return out().size() >= size; }, seconds);
    }
    // Waits up to `seconds` for the end; false while it still runs.
    bool ended(double seconds) { return wait_until([&] { return !running(); }, seconds); }
    int status() const { return status_; }
    std::string out() const { return slurp(out_path()); }
    std::string err() const { return slurp(err_path()); }

private:
    std::string out_path() const { return dir_ + "/out"; }
    std::string err_path() const { return dir_ + "/err"; }
    // ended_ latches after the first successful WNOHANG reap, so status_ keeps the child's status
    // and a reaped pid is never waited on again.
    bool running()
    {
        if (!ended_ && waitpid(pid_, &status_, WNOHANG) == pid_)
            ended_ = true;
        return !ended_;
    }
    // Polls every 10 ms on the steady clock; the condition is tested before the deadline, so one
    // that is already true returns true even with zero seconds.
    template <typename Condition> static bool wait_until(Condition done, double seconds)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    std::string dir_;
    pid_t pid_ = -1;
    int input_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

// In the file case the pipe is still closed at once, so the backend's only input is the file; each
// run waits up to 60 seconds for the backend to end.
BackendRun run_backend(const std::vector<std::string> &args, const std::string &input,
                       const std::string &ppd = "", bool input_from_file = false)
{
    char dir[] = "/tmp/xlbackend-in-XXXXXX";
    std::string file;
    if (input_from_file) {
        EXPECT_NE(mkdtemp(dir), nullptr);
        file = std::string(dir) + "/in";
        std::ofstream(file, std::ios::binary) << input;
    }
    FedBackend backend(args, ppd, file);
    // The whole input goes in one blocking write, while the backend reads it concurrently.
    if (!input_from_file)
        backend.feed(input);
    backend.end_input();
    EXPECT_TRUE(backend.ended(60)) << "the backend did not end";
    if (input_from_file) {
        unlink(file.c_str());
        rmdir(dir);
    }
    return BackendRun{backend.status(), backend.out(), backend.err()};
}

// Same vector as xlfilter's, with copies defaulting to "1".
std::vector<std::string> job_args(const std::string &title, const std::string &pin,
                                  const std::string &copies = "1")
{
    return {"queue", "42", "alice", title, copies, "PageSize=A4 Orientation=Portrait",
            "192.0.2.7", "", "", "", pin};
}

const std::string kUel = "\x1b%-12345X";
// The opening UEL, xlfilter's two PJL lines, a PCL XL header line, three data bytes and the
// closing UEL; job PJL must appear right after the first nine bytes.
const std::string kStream = kUel + "@PJL SET RESOLUTION=600\n@PJL ENTER LANGUAGE=PCLXL\n"
                            ") HP-PCL XL;2;1;\n\x01\x02\x03" + kUel;

// XOR with 0xA5 undoes itself, so applying it to the expected output gives what the backend must
// write for a masked stream.
std::string masked(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(c ^ 0xA5);
    return s;
}

// A minimal PPD: with or without a Collate option.
std::string write_ppd(const std::string &dir, bool collate)
{
    // device_copies finds the Collate option in the collate version and asks for no QTY; the plain
    // version has none, so QTY is set.
    std::string path = dir + (collate ? "/collate.ppd" : "/plain.ppd");
    std::ofstream f(path);
    f << "*PPD-Adobe: \"4.3\"\n*ModelName: \"Test\"\n";
    if (collate)
        f << "*OpenUI *Collate/Collate: Boolean\n*DefaultCollate: True\n"
             "*Collate True/On: \"\"\n*Collate False/Off: \"\"\n*CloseUI: *Collate\n";
    return path;
}

TEST(KestXlbackend, PassesTheStreamUnchangedAndLogsItsArguments)
{
    std::string stream(300000, '\0'); // larger than a pipe buffer, every byte value
    std::mt19937 rng(7);
    for (auto &c : stream)
        c = static_cast<char>(rng());

    // From a pipe, as xlfilter feeds it (spliced on), and from a file, as
    // when run by hand (read and written).
    for (bool from_pipe : {true, false}) {
        // From a regular file, splice cannot work with both ends files, so the read and write loop
        // carries the data.
        BackendRun r = run_backend(job_args("report", ""), stream, "", !from_pipe);
        const char *input = from_pipe ? "from a pipe" : "from a file";
        ASSERT_TRUE(WIFEXITED(r.status)) << input;
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << input;
        EXPECT_TRUE(r.out == stream) << input;
        EXPECT_NE(r.err.find("DEBUG: kest-xlbackend argv[3]: \"report\"\n"), std::string::npos) << input;
        EXPECT_NE(r.err.find("argv[5]: \"PageSize=A4 Orientation=Portrait\""), std::string::npos) << input;
        EXPECT_NE(r.err.find("DEBUG: kest-xlbackend passed 300000 bytes.\n"), std::string::npos) << input;
    }
}

TEST(KestXlbackend, NeverLogsThePinAndKeepsJobTextOnOneLine)
{
    // The stream has a PJL start, so the hold lines are inserted and HOLDKEY carries the digits on
    // standard output while standard error must never show them.
    BackendRun r = run_backend(job_args("a\nPAGE: 99 1\rx", "731946"), kStream);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_NE(r.out.find("@PJL SET HOLDKEY=\"731946\"\n"), std::string::npos);
    EXPECT_EQ(r.err.find("731946"), std::string::npos);
    EXPECT_NE(r.err.find("argv[10]: (PIN given)"), std::string::npos);
    EXPECT_NE(r.err.find("\"a?PAGE: 99 1?x\""), std::string::npos);
    // Every line the scheduler reads starts with a log prefix.
    size_t pos = 0;
    while (pos < r.err.size()) {
        EXPECT_EQ(r.err.compare(pos, 7, "DEBUG: "), 0) << r.err.substr(pos);
        pos = r.err.find('\n', pos) + 1;
    }
}

TEST(KestXlbackend, EmptyJobAndWrongArgumentCount)
{
    BackendRun empty = run_backend(job_args("t", ""), "");
    EXPECT_EQ(WEXITSTATUS(empty.status), 0);
    EXPECT_TRUE(empty.out.empty());

    BackendRun bad = run_backend({"queue", "42", "alice"}, "data");
    EXPECT_EQ(WEXITSTATUS(bad.status), 1);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("ERROR: "), std::string::npos);

    // The help check comes before the argument count check; rfind at position 0 tests that the
    // output starts with the usage line.
    BackendRun help = run_backend({"kest-xlbackend", "--help"}, "");
    EXPECT_EQ(WEXITSTATUS(help.status), 0);
    EXPECT_EQ(help.out.rfind("usage: kest-xlbackend JOB USER", 0), 0u) << help.out;
}

TEST(KestXlbackend, JobPjlForDeviceCopiesAndPinHold)
{
    char dir[] = "/tmp/xlbackend-ppd-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string collate_ppd = write_ppd(dir, true), plain_ppd = write_ppd(dir, false);
    const std::string names = "@PJL SET JOBNAME=\"Q3 report\"\n@PJL SET USERNAME=\"alice\"\n";
    const std::string hold = "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n"
                             "@PJL SET HOLDKEY=\"0815\"\n";
    // inserted is what must follow the opening UEL; an empty one means the output equals the
    // input.
    struct Case {
        const char *what;
        std::string copies, pin, ppd;
        bool mask;
        std::string inserted;  // what must follow the opening UEL
    } cases[] = {
        {"one copy passes byte for byte", "1", "", "", false, ""},
        {"copies without a PPD", "3", "", "", false, names + "@PJL SET QTY=3\n"},
        {"copies on a queue without Collate", "3", "", plain_ppd, false, names + "@PJL SET QTY=3\n"},
        {"the stream already holds them", "3", "", collate_ppd, false, ""},
        {"PIN hold", "1", "0815", collate_ppd, false, names + hold},
        {"copies and PIN, masked stream", "2", "0815", plain_ppd, true,
         names + "@PJL SET QTY=2\n" + hold},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string in = c.mask ? masked(kStream) : kStream;
        // The title loses its quotes and line feed in pjl_text, so it appears as Q3 report in
        // names.
        BackendRun r = run_backend(job_args("Q3 \"report\"\n", c.pin, c.copies), in, c.ppd);
        ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.err;
        // The backend masks only its own lines and passes the stream's bytes unchanged, so masking
        // the whole unmasked expectation gives the masked output.
        std::string want = kUel + c.inserted + kStream.substr(kUel.size());
        EXPECT_TRUE(r.out == (c.mask ? masked(want) : want)) << r.out;
        if (!c.pin.empty()) {
            EXPECT_EQ(r.err.find(c.pin), std::string::npos) << r.err;
        }
    }
    for (const char *f : {"/collate.ppd", "/plain.ppd"})
        unlink((std::string(dir) + f).c_str());
    rmdir(dir);
}

TEST(KestXlbackend, PinJobIsRefusedWhenItCannotBeHeld)
{
    // Printed unheld, a PIN job's pages would lie in the tray for anyone.
    BackendRun letters = run_backend(job_args("t", "12a4"), kStream);
    // "12a4" fails all_digits, so the backend exits with 1 before reading, and the PIN text must
    // not reach the log.
    EXPECT_EQ(WEXITSTATUS(letters.status), 1);
    EXPECT_NE(letters.err.find("ERROR: "), std::string::npos);
    EXPECT_EQ(letters.err.find("12a4"), std::string::npos);
    EXPECT_TRUE(letters.out.empty());

    // Sixteen bytes are enough to test, but they do not start with the UEL, so the PIN job is
    // refused and nothing is written.
    BackendRun no_pjl = run_backend(job_args("t", "1234"), "not a PJL stream");
    EXPECT_EQ(WEXITSTATUS(no_pjl.status), 1);
    EXPECT_TRUE(no_pjl.out.empty());
}

// Only a death by SIGTERM counts; an exit with code 128 + SIGTERM from the _exit fallback in
// end_by_sigterm would not.
bool ended_by_sigterm(int status)
{
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
}

TEST(KestXlbackend, CancelStillPassesOnTheRestOfTheStream)
{
    // The scheduler's SIGTERM reaches the backend while xlfilter still ends
    // the page and the session: those bytes must reach the device.
    FedBackend backend(job_args("t", ""));
    // The first 40 bytes end inside xlfilter's PJL lines, so the cancel lands in the middle of the
    // stream.
    const std::string head = kStream.substr(0, 40), tail = kStream.substr(40);
    ASSERT_TRUE(backend.feed(head));
    // Waiting until the head is out means the backend is already in its copy loop when SIGTERM
    // arrives.
    ASSERT_TRUE(backend.passed(head.size(), 30)) << backend.err();
    // on_sigterm only sets the flag and arms the grace alarm, so the backend keeps copying.
    kill(backend.pid(), SIGTERM);
    ASSERT_TRUE(backend.feed(tail));
    // The input ends before the grace period, so the copy loops finish and end_if_cancelled raises
    // SIGTERM again.
    backend.end_input();
    ASSERT_TRUE(backend.ended(30));
    EXPECT_TRUE(backend.out() == kStream) << backend.out().size() << " bytes";
    // The job still ends as cancelled.
    EXPECT_TRUE(ended_by_sigterm(backend.status())) << backend.status();
}

TEST(KestXlbackend, CancelEndsTheBackendAlsoWhenTheInputNeverEnds)
{
    // The input stays open until the destructor, so only the alarm set after kCancelGraceSeconds
    // can end the backend.
    FedBackend backend(job_args("t", ""));
    ASSERT_TRUE(backend.feed(kStream.substr(0, 40)));
    ASSERT_TRUE(backend.passed(40, 30)) << backend.err();
    kill(backend.pid(), SIGTERM);
    EXPECT_TRUE(backend.ended(kCancelGraceSeconds + 30)) << "still running with its input open";
    EXPECT_TRUE(ended_by_sigterm(backend.status())) << backend.status();
    // on_grace_over writes this line before it ends the process by SIGTERM.
    EXPECT_NE(backend.err().find("the stream did not end after the cancel"), std::string::npos)
        << backend.err();
}

} // namespace
