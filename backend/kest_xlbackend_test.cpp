// Runs the real kest-xlbackend program with xlfilter's argument vector.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Holds the child's raw wait status, so WIFEXITED must be checked before WEXITSTATUS is read, and
// every byte it wrote to standard output and standard error; status stays -1 until waitpid fills
// it.
struct BackendRun {
    int status = -1;
    std::string out;
    std::string err;
};

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    // Reads in binary, so NUL and all other byte values survive; a file that cannot be opened
    // gives an empty string.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Puts the input in a regular file inside a fresh temporary directory, so the backend reads a file
// and not a pipe; the parent waits for the child, collects both outputs, then removes the files
// and the directory.
BackendRun run_backend(const std::vector<std::string> &args, const std::string &input)
{
    char dir[] = "/tmp/xlbackend-test-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
                err = std::string(dir) + "/err";
    std::ofstream(in, std::ios::binary) << input;

    pid_t pid = fork();
    if (pid == 0) {
        // A failed redirect or exec ends the child with 127, so the child never goes on to run the
        // rest of the test binary and the test sees a non-zero status.
        if (!freopen(in.c_str(), "rb", stdin) || !freopen(out.c_str(), "wb", stdout) ||
            !freopen(err.c_str(), "wb", stderr))
            _exit(127);
        std::vector<char *> argv;
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KEST_XLBACKEND_BIN, argv.data());
        _exit(127);
    }
    BackendRun r;
    waitpid(pid, &r.status, 0);
    r.out = slurp(out);
    r.err = slurp(err);
    for (const auto &p : {in, out, err})
        unlink(p.c_str());
    rmdir(dir);
    return r;
}

// Eleven entries, matching kArgCount: argv[0] is the queue, index 3 the title, 4 the copies, 5 the
// option string, 7 to 9 the reserved words and 10 the PIN.
std::vector<std::string> job_args(const std::string &title, const std::string &pin)
{
    return {"queue", "42", "alice", title, "1", "PageSize=A4 Orientation=Portrait",
            "192.0.2.7", "", "", "", pin};
}

TEST(KestXlbackend, PassesTheStreamUnchangedAndLogsItsArguments)
{
    // The fixed seed 7 makes the bytes repeatable; with copies "1" and no PIN, pjl_job_needed is
    // false, so the output must equal the input byte for byte.
    std::string stream(300000, '\0'); // larger than a pipe buffer, every byte value
    std::mt19937 rng(7);
    for (auto &c : stream)
        c = static_cast<char>(rng());

    BackendRun r = run_backend(job_args("report", ""), stream);
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_TRUE(r.out == stream);
    EXPECT_NE(r.err.find("DEBUG: kest-xlbackend argv[3]: \"report\"\n"), std::string::npos);
    EXPECT_NE(r.err.find("argv[5]: \"PageSize=A4 Orientation=Portrait\""), std::string::npos);
    EXPECT_NE(r.err.find("DEBUG: kest-xlbackend passed 300000 bytes.\n"), std::string::npos);
}

TEST(KestXlbackend, NeverLogsThePinAndKeepsJobTextOnOneLine)
{
    // The title carries a line feed and a carriage return; log_arg turns each byte below 0x20 into
    // '?', so the whole title stays on one DEBUG line.
    BackendRun r = run_backend(job_args("a\nPAGE: 99 1\rx", "731946"), "data");
    ASSERT_TRUE(WIFEXITED(r.status));
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    EXPECT_EQ(r.out, "data");
    // main logs only whether a PIN was given, so its digits must appear nowhere in standard error.
    EXPECT_EQ(r.err.find("731946"), std::string::npos);
    EXPECT_NE(r.err.find("argv[10]: (PIN given)"), std::string::npos);
    EXPECT_NE(r.err.find("\"a?PAGE: 99 1?x\""), std::string::npos);
    // Every line the scheduler reads starts with a log prefix.
    size_t pos = 0;
    // Steps from line start to line start and checks each one for the "DEBUG: " prefix.
    while (pos < r.err.size()) {
        EXPECT_EQ(r.err.compare(pos, 7, "DEBUG: "), 0) << r.err.substr(pos);
        pos = r.err.find('\n', pos) + 1;
    }
}

TEST(KestXlbackend, EmptyJobAndWrongArgumentCount)
{
    // With empty input, read_at_least returns 0, nothing is written and the backend still exits
    // with 0.
    BackendRun empty = run_backend(job_args("t", ""), "");
    EXPECT_EQ(WEXITSTATUS(empty.status), 0);
    EXPECT_TRUE(empty.out.empty());

    // Three arguments fail the argument count check, so the backend exits with 1 before it reads
    // or writes anything.
    BackendRun bad = run_backend({"queue", "42", "alice"}, "data");
    EXPECT_EQ(WEXITSTATUS(bad.status), 1);
    EXPECT_TRUE(bad.out.empty());
    EXPECT_NE(bad.err.find("ERROR: "), std::string::npos);
}

} // namespace
