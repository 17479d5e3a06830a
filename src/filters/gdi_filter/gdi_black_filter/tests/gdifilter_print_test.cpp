// Real PDFs printed by the gdifilter program for every command family and
// the kilda series; every page of the stream is decoded with jbigkit and
// compared with the same page rendered and screened directly.
#include "gdi_models.h"
#include "gdifilter_run.h"
#include "reference_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <set>

namespace gdifilter_test {
namespace {

// Keys into a family M page's parameters. A two-bit page sends its image width at twice its video
// width.
const uint16_t kImgWidthM = 0x0C, kVideoWidthM = 0x11;

// Each test gets its own Sandbox, so temporary files and the staged colour library never carry
// over between tests.
class Print : public ::testing::Test {
public:
    Sandbox box;
    // Queues of every command family, each a PPD made from the product table.
    Queue familyC() { return {generated_ppd("kest-gj220.ppd"), gdi::Family::C}; }
    Queue familyZ() { return {generated_ppd("kest-gj240.ppd"), gdi::Family::Z}; }
    // No family Z model outside the kilda series turns pages by hand: the
    // same PPD with the device's manual-duplex texts.
    Queue familyZManualDuplex()
    {
        // The copy is written into the sandbox root under the source file's name, so every call
        // rewrites the same file. The added keywords follow the original lines.
        return {box.ppdWith(generated_ppd("kest-gj240.ppd"),
                            "*cupsIPPReason SupportManualDuplex/TRUE: \"\"\n"
                            "*cupsIPPReason MDuplex/Turn the printed stack over and load it again: \"\"\n"),
                gdi::Family::Z};
    }
    Queue kilda() { return {generated_ppd("kest-gk310.ppd"), gdi::Family::Z}; }
    Queue kildaManualDuplex() { return {generated_ppd("kest-gk300.ppd"), gdi::Family::Z}; }
    Queue familyM() { return {generated_ppd("kest-gj200.ppd"), gdi::Family::M}; }

    // Decodes the stream with the queue's family reader and checks what every successful print
    // shares: exit status 0, no file left in TMPDIR and the ready line in the log. Failures are
    // only recorded, so the returned Job may be partial, and callers ASSERT on its page count
    // before indexing.
    gdi::Job read(const FilterRun &r, const Queue &q)
    {
        gdi::Job job;
        std::string error;
        EXPECT_EQ(0, r.status) << r.log;
        EXPECT_TRUE(gdi::readStream(r.stream, q.family, job, error)) << error;
        EXPECT_TRUE(r.leftFiles.empty()) << r.leftFiles.front();
        EXPECT_NE(std::string::npos, r.log.find("INFO: Ready to print.\n"));
        return job;
    }
};

// Family M signals two bits through its parameter table, the other families through bits 0x01 and
// 0x04 of the page's depth, packing and compression byte.
int bitsOf(const gdi::Page &p, const gdi::Job &job)
{
    if (job.family == gdi::Family::M)
        return p.paramsM.at(kImgWidthM) == 2 * p.paramsM.at(kVideoWidthM) ? 2 : 1;
    return (p.depthPackingCompression & 0x05) == 0x05 ? 2 : 1; // kilda series, two bits
}

// The stream page shows PDF page `index` (from 0) turned by `rotation`.
void expectPage(const gdi::Job &job, size_t at, const std::string &pdf, int index, int rotation,
                Screening s = Screening())
{
    SCOPED_TRACE("stream page " + std::to_string(at + 1) + " = PDF page " + std::to_string(index + 1));
    ASSERT_LT(at, job.pages.size());
    const gdi::Page &p = job.pages[at];
    EXPECT_TRUE(p.formFeed || job.family == gdi::Family::M);
    s.bits = bitsOf(p, job);
    // Stream columns count two per pixel on two-bit pages, so the reference is rendered at half
    // the width. For example, a page sent 9600 columns wide compares with a 4800-pixel render.
    const int width = static_cast<int>(p.image.width) / s.bits, height = static_cast<int>(p.image.height);
    gdi::BilevelImage want = referencePage(pdf, index, width, height, rotation, s);
    ASSERT_EQ(p.image.width, want.width);
    EXPECT_TRUE(p.image.samePixels(want));
    // An all-white reference would also match a blank stream page, so the reference must hold some
    // ink for the comparison to mean anything.
    EXPECT_NE(std::count(want.bits.begin(), want.bits.end(), 0), static_cast<long>(want.bits.size()))
        << "the page has ink";
}

void expectBlank(const gdi::Job &job, size_t at)
{
    ASSERT_LT(at, job.pages.size());
    const auto &bits = job.pages[at].image.bits;
    // A zero bit is white, so a blank page has only zero bits.
    EXPECT_EQ(std::count(bits.begin(), bits.end(), 0), static_cast<long>(bits.size())) << "page " << at + 1;
}

// One row per command family. The queue factory is a member pointer, called on the running
// fixture.
struct FamilyCase {
    const char *name;
    Queue (Print::*queue)();
    int a4Code;
    int resolution; // as the PAGE_SPEC command carries it
};

// Lets gtest print a parameter by its name instead of its raw bytes.
void PrintTo(const FamilyCase &c, std::ostream *os) { *os << c.name; }

class EveryFamily : public Print, public ::testing::WithParamInterface<FamilyCase> {};

TEST_P(EveryFamily, TextDocumentPrintsPageForPage)
{
    const FamilyCase &c = GetParam();
    Queue q = (this->*c.queue)();
    gdi::Job job = read(box.run(q, "", fixture("text.pdf")), q);
    ASSERT_EQ(3u, job.pages.size());
    for (int i = 0; i < 3; i++) {
        expectPage(job, i, fixture("text.pdf"), i, 0);
        EXPECT_EQ(c.a4Code, job.pages[i].paperSize);
        EXPECT_EQ(c.resolution, job.pages[i].resolutionX);
        EXPECT_EQ(1, job.pages[i].copies);
    }
    EXPECT_TRUE(job.endOfJob);
    // A simplex job carries no duplex command of either kind.
    EXPECT_EQ(0, job.machineDuplexCommands + job.manualDuplexCommands);
}

// Family M sends A4 as code 9 and carries 600 as its resolution, while the other families send
// code 1 and 60.
const FamilyCase kFamilies[] = {
    {"C", &Print::familyC, 1, 60},
    {"Z", &Print::familyZ, 1, 60},
    {"kilda", &Print::kilda, 1, 60},
    {"M", &Print::familyM, 9, 600},
};

// Names each instance after its family rather than its index.
INSTANTIATE_TEST_SUITE_P(Gdifilter, EveryFamily, ::testing::ValuesIn(kFamilies),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Print, PhotoOnTheKildaSeriesInTwoBits)
{
    gdi::Job job = read(box.run(kilda(), "", fixture("photo.pdf")), kilda());
    ASSERT_EQ(1u, job.pages.size());
    EXPECT_EQ(2, bitsOf(job.pages[0], job));
    expectPage(job, 0, fixture("photo.pdf"), 0, 0);
}

TEST_F(Print, MixedSizesTakeTheirPaperCodes)
{
    // A4, Letter and A5 are table sizes. The queues take at most 612 x 1008
    // points: A3 is printed on the largest table paper the job names
    // (PageSize=Legal) or, without one, on its sides cut to the limits, which
    // makes A4 landscape 612 x 595, a custom size. The whole page is shown.
    gdi::Job job = read(box.run(familyM(), "", fixture("mixed.pdf")), familyM());
    ASSERT_EQ(5u, job.pages.size());
    // Expected codes for mixed.pdf's five pages in order. Code 0 is a custom size, which family M
    // sends with 17 page parameters instead of 14.
    const int codes[] = {9, 1, 11, 5, 0};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(codes[i], job.pages[i].paperSize) << i;
        EXPECT_EQ(codes[i] == 0 ? 17u : 14u, job.pages[i].paramOrderM.size());
        expectPage(job, i, fixture("mixed.pdf"), i, 0);
    }
    gdi::Job kJob = read(box.run(kilda(), "PageSize=Legal", fixture("mixed.pdf")), kilda());
    ASSERT_EQ(5u, kJob.pages.size());
    EXPECT_EQ(4, kJob.pages[3].paperSize);
    expectPage(kJob, 3, fixture("mixed.pdf"), 3, 0);
}

TEST_F(Print, LandscapeAndRotatedPagesAreCustomPaperOnFamilyC)
{
    for (const char *name : {"landscape.pdf", "rotate90.pdf"}) {
        SCOPED_TRACE(name);
        gdi::Job job = read(box.run(familyC(), "", fixture(name)), familyC());
        ASSERT_EQ(2u, job.pages.size());
        for (int i = 0; i < 2; i++) {
            // 255 is family C's custom-size code. 612 x 595 points at 600 dpi gives 5100 x 4958
            // dots, after truncation.
            EXPECT_EQ(255, job.pages[i].paperSize);
            EXPECT_TRUE(job.pages[i].customPaper);
            EXPECT_EQ(612 * 600 / 72, job.pages[i].physicalW); // cut to the widest paper
            EXPECT_EQ(595 * 600 / 72, job.pages[i].physicalH);
            expectPage(job, i, fixture(name), i, 0);
        }
    }
}

TEST_F(Print, LongDocumentFromStandardInput)
{
    // The PDF arrives on standard input, not as a file argument.
    FilterRun r = box.run(familyZ(), "BlankSuppress=True", fixture("long120.pdf"), true);
    gdi::Job job = read(r, familyZ());
    ASSERT_EQ(120u, job.pages.size());
    // Samples pages 1, 18, …, 120: eight pages, the last of which is the final page.
    for (int i = 0; i < 120; i += 17)
        expectPage(job, i, fixture("long120.pdf"), i, 0);
    // pageNum counts from 1.
    EXPECT_EQ(120, job.pages.back().pageNum);
    EXPECT_NE(std::string::npos, r.log.find("PAGE: 120 1\n"));
    // This model's series sends its toner parameters once per job.
    EXPECT_EQ(1, job.count("TONER_PARAM_36"));
    EXPECT_NE(job.pjl.end(), std::find(job.pjl.begin(), job.pjl.end(), "@PJL SET BLANKSUPPRESS=ENABLE"));
}

TEST_F(Print, BlankSuppressionFollowsTheOptionValue)
{
    const struct {
        const char *options;
        const char *line;
    } cases[] = {
        {"BlankSuppress=True", "@PJL SET BLANKSUPPRESS=ENABLE"},
        {"BlankSuppress=False", "@PJL SET BLANKSUPPRESS=DISABLE"},
        {"noBlankSuppress", "@PJL SET BLANKSUPPRESS=DISABLE"},
        {"", "@PJL SET BLANKSUPPRESS=DISABLE"}, // the PPD's default
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        gdi::Job job = read(box.run(familyZ(), c.options, fixture("letter.pdf")), familyZ());
        EXPECT_NE(job.pjl.end(), std::find(job.pjl.begin(), job.pjl.end(), c.line));
    }
}

// Three pages fill two sheets: the second side is turned 180 degrees and the last back is added
// blank.
TEST_F(Print, MachineDuplexTurnsEvenPagesAndAddsTheLastBack)
{
    for (Queue q : {familyC(), familyM()}) {
        SCOPED_TRACE(q.ppd);
        gdi::Job job = read(box.run(q, "Duplex=DuplexNoTumble", fixture("text.pdf")), q);
        ASSERT_EQ(4u, job.pages.size());
        expectPage(job, 0, fixture("text.pdf"), 0, 0);
        expectPage(job, 1, fixture("text.pdf"), 1, 180);
        expectPage(job, 2, fixture("text.pdf"), 2, 0);
        expectBlank(job, 3);
        if (q.family == gdi::Family::C) {
            // Bit 0x20 of the job parameters marks machine duplex.
            EXPECT_EQ(0x20, job.jobParam & 0x20);
            EXPECT_EQ(3, job.machineDuplexCommands); // after pages 1 and 3, and at the end
        }
    }
}

TEST_F(Print, ManualDuplexSendsOneSideThenTheOther)
{
    // Family Z: odd pages, the turn-over command, the blank back of page 3
    // and the even pages last first.
    FilterRun r = box.run(familyZManualDuplex(), "Duplex=DuplexNoTumble", fixture("text.pdf"));
    gdi::Job job = read(r, familyZManualDuplex());
    ASSERT_EQ(4u, job.pages.size());
    expectPage(job, 0, fixture("text.pdf"), 0, 0);
    // The odd side holds PDF pages 1 and 3. The blank back then starts the even side, sent last
    // page first.
    expectPage(job, 1, fixture("text.pdf"), 2, 0);
    expectBlank(job, 2);
    expectPage(job, 3, fixture("text.pdf"), 1, 0);
    EXPECT_EQ(1, job.manualDuplexCommands);
    EXPECT_EQ(0, job.jobParam & 0x20);
    // The log carries the PPD's MDuplex text as an INFO line.
    EXPECT_NE(std::string::npos, r.log.find("INFO:Turn the printed stack over and load it again\n"));
    const auto manual = std::find(job.events.begin(), job.events.end(), "MANUAL_DUPLEX");
    // Only the two odd-side pages come before the turn-over command.
    EXPECT_EQ(2, std::count(job.events.begin(), manual, "PAGE_SPEC"));

    // The kilda series sends the even side first and the odd pages after the command.
    gdi::Job kJob = read(box.run(kildaManualDuplex(), "Duplex=DuplexNoTumble", fixture("text.pdf")),
                         kildaManualDuplex());
    ASSERT_EQ(4u, kJob.pages.size());
    // The kilda order is reversed: PDF page 2 and the blank back of page 3 come first, then pages
    // 1 and 3.
    expectPage(kJob, 0, fixture("text.pdf"), 1, 0);
    expectBlank(kJob, 1);
    expectPage(kJob, 2, fixture("text.pdf"), 0, 0);
    expectPage(kJob, 3, fixture("text.pdf"), 2, 0);
    EXPECT_EQ(1, kJob.manualDuplexCommands);
    EXPECT_NE(kJob.pjl.end(), std::find(kJob.pjl.begin(), kJob.pjl.end(), "@PJL SET MANUALFEED=ON"));
}

TEST_F(Print, CollatedCopiesAreReplayedUncollatedAreCounted)
{
    FilterRun collated = box.run(familyM(), "Collate=True", fixture("text.pdf"), false, "2");
    gdi::Job job = read(collated, familyM());
    ASSERT_EQ(6u, job.pages.size());
    for (int i = 0; i < 6; i++) {
        // Collated copies are replayed page by page, each page sent with a copy count of 1.
        expectPage(job, i, fixture("text.pdf"), i % 3, 0);
        EXPECT_EQ(1, job.pages[i].copies);
    }
    // The log gives page 3 with the count 2 instead of reporting the replayed pages again.
    EXPECT_NE(std::string::npos, collated.log.find("PAGE: 3 2\n"));

    gdi::Job plain = read(box.run(familyM(), "Collate=False", fixture("text.pdf"), false, "2"), familyM());
    ASSERT_EQ(3u, plain.pages.size());
    // Uncollated copies are sent once, with the count in the page command.
    EXPECT_EQ(2, plain.pages[0].copies);
}

TEST_F(Print, KildaAt1200DpiInOneBit)
{
    gdi::Job job = read(box.run(kilda(), "DPI1200=True", fixture("letter.pdf")), kilda());
    ASSERT_EQ(1u, job.pages.size());
    const gdi::Page &p = job.pages[0];
    EXPECT_EQ(120, p.resolutionX);
    EXPECT_EQ(2, p.paperSize);
    EXPECT_EQ(1, bitsOf(p, job));
    // Letter at 1200 dpi in one bit is twice 4864 x 6368.
    EXPECT_EQ(2u * 4864, p.image.width);
    EXPECT_EQ(2u * 6368, p.image.height);
    Screening s;
    // The reference is screened in the same DPI1200 mode as the job.
    s.dpiMode = 1;
    expectPage(job, 0, fixture("letter.pdf"), 0, 0, s);
}

TEST_F(Print, FamilyMWithDpi1200SendsTwoBitsAt600Dpi)
{
    gdi::Job job = read(box.run(familyM(), "DPI1200=True", fixture("letter.pdf")), familyM());
    ASSERT_EQ(1u, job.pages.size());
    EXPECT_EQ(2, bitsOf(job.pages[0], job));
    // Family M keeps 600 in its page command and doubles the bits instead.
    EXPECT_EQ(600, job.pages[0].resolutionX);
    Screening s;
    s.dpiMode = 1;
    expectPage(job, 0, fixture("letter.pdf"), 0, 0, s);
}

TEST_F(Print, CustomPaperOnTheKildaSeries)
{
    gdi::Job job = read(box.run(kilda(), "PageSize=Custom.400x600", fixture("letter.pdf")), kilda());
    ASSERT_EQ(1u, job.pages.size());
    const gdi::Page &p = job.pages[0];
    EXPECT_EQ(0, p.paperSize);
    EXPECT_TRUE(p.customPaper);
    // 400 x 600 points at 600 dpi gives 3333 x 5000 dots, after truncation.
    EXPECT_EQ(400 * 600 / 72, p.physicalW);
    EXPECT_EQ(600 * 600 / 72, p.physicalH);
    EXPECT_EQ(0, p.printableW % 32);
    expectPage(job, 0, fixture("letter.pdf"), 0, 0);

    // A landscape custom size for a portrait page: the page is turned a
    // quarter and the printable area is given across.
    gdi::Job across = read(box.run(kilda(), "PageSize=Custom.600x400", fixture("letter.pdf")), kilda());
    ASSERT_EQ(1u, across.pages.size());
    const gdi::Page &a = across.pages[0];
    EXPECT_EQ(600 * 600 / 72, a.physicalW);
    EXPECT_EQ(400 * 600 / 72, a.physicalH);
    // Across the page, the printable width is the image height, which is rounded to a multiple of
    // 32 as the portrait width is.
    EXPECT_EQ(static_cast<int>(a.image.height), a.printableW);
    EXPECT_EQ(static_cast<int>(a.image.width) / 2, a.printableH);
    EXPECT_EQ(0u, a.image.height % 32);
    expectPage(across, 0, fixture("letter.pdf"), 0, 90);
}

TEST_F(Print, JobAndPageFieldsFromTheOptions)
{
    // Toner save forces density 0; thick media outside the kilda series
    // comes from tray 1 whatever the job asks.
    gdi::Job job = read(box.run(familyZ(), "TonerMode=True MediaType=Thick1 InputSlot=Tray2 Density=4",
                                fixture("letter.pdf")),
                        familyZ());
    ASSERT_EQ(1u, job.pages.size());
    // Toner save overrides the requested density of 4.
    EXPECT_EQ(0, job.density);
    EXPECT_EQ(9, job.pages[0].mediaType);
    EXPECT_EQ(1, job.pages[0].tray);
    // The job id comes from the argument list that Sandbox::run builds.
    EXPECT_EQ(17, job.jobId);

    gdi::Job tissue = read(box.run(familyZ(), "MediaType=Tissue InputSlot=Tray2 Density=4", fixture("letter.pdf")),
                         familyZ());
    ASSERT_EQ(1u, tissue.pages.size());
    EXPECT_EQ(4, tissue.density);
    // Without thick media, Tray2 is kept and sent as code 4, and the density stays as requested.
    EXPECT_EQ(4, tissue.pages[0].tray);
}

TEST_F(Print, CancelledJobEndsTheDocumentAndLeavesNoFile)
{
    // Collated copies from standard input: the input copy and the collate
    // cache both exist when SIGTERM arrives. (Family M ends a job cancelled
    // during a render without the end-of-document commands.)
    std::vector<std::string> args = {"gdifilter", "17", "alice", "report", "2", "Collate=True"};
    Queue q = familyC();
    // No file argument is given, so the PDF comes from standard input. The cancel is sent once the
    // log reports page 3 with two copies.
    FilterRun r = box.runArgs(args, {{"PPD", q.ppd}}, fixture("long120.pdf"), "PAGE: 3 2\n");
    // read also requires exit status 0 and an empty TMPDIR, so a cancelled job must still exit
    // cleanly and remove its input copy and collate cache.
    gdi::Job job = read(r, q);
    EXPECT_GE(job.pages.size(), 3u);
    // 120 pages would already be one uncollated copy, so fewer shows that the run stopped early.
    EXPECT_LT(job.pages.size(), 120u); // the replay of the copies is skipped too
    EXPECT_TRUE(job.endOfJob);
    for (size_t i = 0; i < job.pages.size(); i++)
        EXPECT_TRUE(job.pages[i].image.width > 0);
}

TEST(Queues, HostBasedModelsRunGdifilter)
{
    int hostBased = 0;
    DIR *d = opendir(KEST_GENERATED_PPD_DIR);
    ASSERT_NE(nullptr, d);
    // Entries such as . and .. yield no lines, so they count as neither host-based nor otherwise.
    while (dirent *e = readdir(d)) {
        std::ifstream in(std::string(KEST_GENERATED_PPD_DIR) + "/" + e->d_name);
        std::string line, filter;
        bool gdi = false;
        while (std::getline(in, line)) {
            // A PPD counts as host-based once any line starts with the PlatForm reason. If several
            // filter lines exist, the last one is kept.
            gdi = gdi || line.rfind("*cupsIPPReason PlatForm/", 0) == 0;
            if (line.rfind("*cupsFilter2:", 0) == 0)
                filter = line;
        }
        if (gdi) {
            hostBased++;
            EXPECT_NE(std::string::npos, filter.find(" gdifilter\"")) << e->d_name << ": " << filter;
        }
    }
    closedir(d);
    EXPECT_GE(hostBased, 3);
}

// Every shipped host-based PPD, printed: the filter finds the model's family
// and paper table by its model name, and the toner parameters of its series.
TEST(Queues, EveryHostBasedModelReachesItsFamilyAndSeries)
{
    struct Model {
        const char *ppd;
        gdi::Family family;
        int platform;
        const PAPER_SIZE_INFO *paperTable;
        const char *tonerParam; // "" for none
        bool kilda;
    };
    const Model models[] = {
        {"kest-gj200.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gj210.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gj220.ppd", gdi::Family::C, PLATFORM_C, gPaperSizeArray_hadda, "", false},
        {"kest-gj230.ppd", gdi::Family::C, PLATFORM_C, gPaperSizeArray_haddaMFP, "", false},
        {"kest-gj240.ppd", gdi::Family::Z, PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, "TONER_PARAM_36", false},
        {"kest-gj300.ppd", gdi::Family::Z, PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, "TONER_PARAM_40", false},
        {"kest-gj310.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gj320.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gj330.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gj340.ppd", gdi::Family::M, PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, "TONER_PARAM", false},
        {"kest-gk300.ppd", gdi::Family::Z, PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, "", true},
        {"kest-gk310.ppd", gdi::Family::Z, PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, "", true},
        {"kest-gk320.ppd", gdi::Family::Z, PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, "", true},
    };
    // PPDs whose filter line names gdifilter. These must match the table exactly, so a new
    // host-based PPD fails here until it is listed.
    std::set<std::string> shipped;
    DIR *d = opendir(KEST_GENERATED_PPD_DIR);
    ASSERT_NE(nullptr, d);
    while (dirent *e = readdir(d)) {
        std::ifstream in(std::string(KEST_GENERATED_PPD_DIR) + "/" + e->d_name);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("*cupsFilter2:", 0) == 0 && line.find(" gdifilter\"") != std::string::npos)
                shipped.insert(e->d_name);
    }
    closedir(d);
    std::set<std::string> listed;
    for (const Model &m : models)
        listed.insert(m.ppd);
    EXPECT_EQ(listed, shipped) << "a host-based PPD without its expected family here";

    const GDI_PAGE_SIZE letter = {612, 792};
    for (const Model &m : models) {
        SCOPED_TRACE(m.ppd);
        Sandbox box;
        const Queue q = {generated_ppd(m.ppd), m.family};
        FilterRun r = box.run(q, "", fixture("letter.pdf"));
        ASSERT_EQ(0, r.status) << r.log;
        // The filter logs the platform it chose from the model name.
        EXPECT_NE(std::string::npos, r.log.find("##platform = " + std::to_string(m.platform) + ","));
        gdi::Job job;
        std::string error;
        ASSERT_TRUE(gdi::readStream(r.stream, m.family, job, error)) << error;
        for (const char *toner : {"TONER_PARAM", "TONER_PARAM_36", "TONER_PARAM_40"})
            EXPECT_EQ(std::string(toner) == m.tonerParam ? 1 : 0, job.count(toner)) << toner;
        // Only the kilda series sends FINE_MODE, once.
        EXPECT_EQ(m.kilda ? 1 : 0, job.count("FINE_MODE"));

        // The paper table: Letter is sent with the row's code and image height.
        ASSERT_EQ(1u, job.pages.size());
        const int row = GetPaperArrayIndex(&letter, m.paperTable, 0);
        ASSERT_GE(row, 0);
        EXPECT_EQ(m.paperTable[row].fwPaperNum, job.pages[0].paperSize);
        // The page's image height must equal the Letter row's height in that family's table.
        EXPECT_EQ(static_cast<unsigned long>(m.paperTable[row].fwPaperH), job.pages[0].image.height);
    }
}

} // namespace
} // namespace gdifilter_test
