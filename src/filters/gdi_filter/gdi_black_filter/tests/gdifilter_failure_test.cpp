// gdifilter's refusals: bad documents, a missing or incomplete colour
// library, a wrong command line. Each ends with an "ERROR:" line and status
// 1, writes no stream and leaves no file behind. Then failures on the way
// out: a device that takes nothing, a cache file that cannot be made.
#include "gdifilter_run.h"

#include <gtest/gtest.h>

namespace gdifilter_test {
namespace {

void expectRefused(const FilterRun &r, const std::string &message)
{
    EXPECT_EQ(1, r.status) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("ERROR: " + message)) << r.log;
    EXPECT_TRUE(r.stream.empty()) << r.stream.size() << " bytes";
    EXPECT_TRUE(r.leftFiles.empty()) << r.leftFiles.front();
}

const Queue kKilda = {generated_ppd("kest-gk310.ppd"), gdi::Family::Z};

TEST(GdifilterRefuses, BadDocuments)
{
    Sandbox box;
    const struct {
        const char *name;
        const char *message;
    } cases[] = {
        {"empty.pdf", "Load PDF failed."},
        {"truncated.pdf", "Load PDF failed."},
        {"notpdf.pdf", "Load PDF failed."},
        {"encrypted.pdf", "Load PDF failed."},
        {"huge.pdf", "The page of 14400 x 14400 points cannot be printed"},
    };
    for (const auto &c : cases) {
        for (bool onStdin : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (onStdin ? " on standard input" : " as a file"));
            expectRefused(box.run(kKilda, "", fixture(c.name), onStdin), c.message);
        }
    }
}

TEST(GdifilterRefuses, MissingColourLibrary)
{
    Sandbox box;
    box.stageColorLib("");
    expectRefused(box.run(kKilda, "", fixture("letter.pdf")), "加载CMS库失败");
}

TEST(GdifilterRefuses, ColourLibraryWithoutItsMainEntryPoint)
{
    Sandbox box;
    box.stageColorLib(STUB_COLORLIB_PATH);
    FilterRun r = box.run(kKilda, "", fixture("letter.pdf"), true);
    expectRefused(r, "加载CMS库失败");
    EXPECT_NE(std::string::npos, r.log.find("GdiColormain")) << r.log;
}

TEST(GdifilterRefuses, MissingPpd)
{
    Sandbox box;
    expectRefused(box.run({box.root() + "/none.ppd", gdi::Family::Z}, "", fixture("letter.pdf")), "ppd is NULL");
}

TEST(GdifilterRefuses, DeviceThatTakesNoData)
{
    Sandbox box;
    box.devicePath = "/dev/full";
    FilterRun r = box.run(kKilda, "", fixture("letter.pdf"));
    EXPECT_EQ(1, r.status) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("ERROR: main() :: Start doc Fail ! :: Prnt_StartDoc() :: send"));
    EXPECT_TRUE(r.leftFiles.empty());
}

// The writer thread fails before the first page (no collate cache can be
// made): the page loop must stop rendering and the job end with status 1.
TEST(GdifilterRefuses, CacheFileThatCannotBeMadeStopsTheJob)
{
    Sandbox box;
    std::vector<std::string> args = {"gdifilter", "17", "alice", "report", "2", "Collate=True",
                                     fixture("long120.pdf")};
    FilterRun r = box.runArgs(args, {{"PPD", kKilda.ppd}, {"TMPDIR", box.root() + "/missing"}}, "/dev/null");
    EXPECT_EQ(1, r.status) << r.log;
    EXPECT_NE(std::string::npos, r.log.find("ERROR: collate file open fail")) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("PAGE: 10 ")) << r.log;
    EXPECT_EQ(std::string::npos, r.log.find("Ready to print")) << r.log;
}

TEST(GdifilterRefuses, WrongArgumentCount)
{
    Sandbox box;
    for (size_t count : {5u, 8u}) {
        std::vector<std::string> args = {"gdifilter", "1", "u", "t", "1", "", "f", "x"};
        args.resize(count);
        expectRefused(box.runArgs(args, {{"PPD", kKilda.ppd}}, "/dev/null"),
                      "job-id user title copies options [file]\n");
    }
}

} // namespace
} // namespace gdifilter_test
