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

BackendRun run_backend(const std::vector<std::string> &args, const std::string &input,
                       const std::string &ppd = "")
{
    char dir[] = "/tmp/xlbackend-test-XXXXXX";
    EXPECT_NE(mkdtemp(dir), nullptr);
    std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
                err = std::string(dir) + "/err";
    std::ofstream(in, std::ios::binary) << input;

    pid_t pid = fork();
    if (pid == 0) {
        if (ppd.empty())
            unsetenv("PPD");
        else
            setenv("PPD", ppd.c_str(), 1);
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

std::vector<std::string> job_args(const std::string &title, const std::string &pin,
                                  const std::string &copies = "1")
{
    return {"queue", "42", "alice", title, copies, "PageSize=A4 Orientation=Portrait",
            "192.0.2.7", "", "", "", pin};
}

const std::string kUel = "\x1b%-12345X";
const std::string kStream = kUel + "@PJL SET RESOLUTION=600\n@PJL ENTER LANGUAGE=PCLXL\n"
                            ") HP-PCL XL;2;1;\n\x01\x02\x03" + kUel;

std::string masked(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(c ^ 0xA5);
    return s;
}

// A minimal PPD: with or without a Collate option.
std::string write_ppd(const std::string &dir, bool collate)
{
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
        BackendRun r = run_backend(job_args("Q3 \"report\"\n", c.pin, c.copies), in, c.ppd);
        ASSERT_EQ(WEXITSTATUS(r.status), 0) << r.err;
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
    EXPECT_EQ(WEXITSTATUS(letters.status), 1);
    EXPECT_NE(letters.err.find("ERROR: "), std::string::npos);
    EXPECT_EQ(letters.err.find("12a4"), std::string::npos);
    EXPECT_TRUE(letters.out.empty());

    BackendRun no_pjl = run_backend(job_args("t", "1234"), "not a PJL stream");
    EXPECT_EQ(WEXITSTATUS(no_pjl.status), 1);
    EXPECT_TRUE(no_pjl.out.empty());
}

} // namespace
