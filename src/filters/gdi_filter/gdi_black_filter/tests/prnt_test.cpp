// The command stream: output routing and its failures, cached-stream
// editing, the PJL texts from the job, and the command layouts per family.
#include "prnt.h"

#include "gdi_reader.h"
#include "fd_capture.h"
#include "velorajbig.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <random>
#include <string>

namespace {

const std::string kData = GDI_TEST_DATA;

std::vector<uint8_t> fileBytes(int fd)
{
    std::vector<uint8_t> out(static_cast<size_t>(lseek(fd, 0, SEEK_END)));
    pread(fd, out.data(), out.size(), 0);
    return out;
}

// A scratch file that is gone when the test ends.
struct TempFile {
    char path[64] = "/tmp/gdi_prnt_XXXXXX";
    int fd = mkstemp(path);
    ~TempFile()
    {
        close(fd);
        unlink(path);
    }
};

class Prnt : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSendDataToDevice = 1;
        gTempDataFile = gCollateFile = gManualDuplexOddFile = gManualDuplexEvenFile = 0;
        memset(gOddNumberCacheSize, 0, sizeof gOddNumberCacheSize);
        memset(gEvenNumberCacheSize, 0, sizeof gEvenNumberCacheSize);
        g_page = 1;
        isQvkilda = 0;
        Color_bit = 1;
        BlankSuppressflag = 2;
        IsManDuplex = 0;
        snprintf(gPPDFile, sizeof gPPDFile, "Kest GK300"); // no toner-parameter series
        prntLastError[0] = '\0';
        unsetenv("PPD");
    }
    void TearDown() override
    {
        gTempDataFile = gCollateFile = gManualDuplexOddFile = gManualDuplexEvenFile = 0;
    }
};

TEST_F(Prnt, OutputGoesToDeviceAndCaches)
{
    TempFile collate, odd, even;
    gCollateFile = collate.fd;
    gManualDuplexOddFile = odd.fd;
    gManualDuplexEvenFile = even.fd;
    const uint8_t a[3] = {1, 2, 3}, b[2] = {4, 5}, c[1] = {6};
    std::vector<uint8_t> out = capture_stdout([&] {
        g_page = 3;
        EXPECT_EQ(1, SendDataToFile(a, sizeof a, 1));
        g_page = 4;
        EXPECT_EQ(1, SendDataToFile(b, sizeof b, 1));
        EXPECT_EQ(1, SendDataToFile(c, sizeof c, 0)); // not cached
        gSendDataToDevice = 0;                         // cached only: the even half of a manual duplex job
        EXPECT_EQ(1, SendDataToFile(c, sizeof c, 1));
    });
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4, 5, 6}), out);
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4, 5, 6}), fileBytes(collate.fd));
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3}), fileBytes(odd.fd));
    EXPECT_EQ(std::vector<uint8_t>({4, 5, 6}), fileBytes(even.fd));
    EXPECT_EQ(3, gOddNumberCacheSize[1]);  // page 3
    EXPECT_EQ(3, gEvenNumberCacheSize[1]); // page 4
    EXPECT_EQ(1, g_ismiddlepage);
}

TEST_F(Prnt, OutputFailuresAreReported)
{
    const uint8_t a[4] = {9, 9, 9, 9};
    EXPECT_EQ(0, SendDataToFile(nullptr, 4, 1));
    EXPECT_STREQ("SendDataToFile() :: NULL == pData", prntLastError);

    // A device that takes nothing is a failure even when the cache write after it succeeds.
    TempFile collate;
    gCollateFile = collate.fd;
    with_stdout_on("/dev/full", [&] { EXPECT_EQ(0, SendDataToFile(a, sizeof a, 1)); });
    EXPECT_EQ(4u, fileBytes(collate.fd).size());

    // A failing stream step names itself.
    GDI_START_DOC_PARAM doc = {};
    with_stdout_on("/dev/full", [&] { EXPECT_EQ(0, Prnt_StartDoc(&doc, PLATFORM_C, nullptr)); });
    EXPECT_STREQ("Prnt_StartDoc() :: send UEL_CMD_C Fail 0 ==  \n", prntLastError);

    // Pages beyond the manual-duplex counters fail instead of writing past them.
    TempFile odd;
    gCollateFile = 0;
    gManualDuplexOddFile = odd.fd;
    g_page = 2 * GDI_CACHE_PAGES + 1;
    capture_stdout([&] { EXPECT_EQ(0, SendDataToFile(a, sizeof a, 1)); });
    EXPECT_NE(nullptr, strstr(prntLastError, "beyond the manual duplex cache"));
}

TEST_F(Prnt, BadCallsWriteNothing)
{
    GDI_START_DOC_PARAM doc = {};
    GDI_START_PAGE_PARAM page = {};
    GDI_END_PAGE_PARAM endPage = {};
    GDI_END_DOC_PARAM endDoc = {};
    uint8_t img[64] = {0};
    GDI_SEND_PAGE_PARAM send = {};
    send.whlImgW = 64;
    send.whlImgH = 8;
    send.sendImgBuf = img;
    send.sendImgBufLen = sizeof img;
    std::vector<uint8_t> out = capture_stdout([&] {
        for (int platform : {0, 4, -1}) {
            EXPECT_EQ(0, Prnt_StartDoc(&doc, platform, nullptr));
            EXPECT_EQ(0, Prnt_StartPage(&page, platform));
            EXPECT_EQ(0, Prnt_SendPage(&send, platform, 0));
            EXPECT_EQ(0, Prnt_EndPage(&endPage, platform));
            EXPECT_EQ(0, Prnt_EndDoc(&endDoc, platform));
            EXPECT_EQ(0, SendManualDuplexCmd(platform));
        }
        for (int platform : {PLATFORM_C, PLATFORM_Z, PLATFORM_M}) {
            EXPECT_EQ(0, Prnt_StartDoc(nullptr, platform, nullptr));
            EXPECT_EQ(0, Prnt_StartPage(nullptr, platform));
            EXPECT_EQ(0, Prnt_SendPage(nullptr, platform, 0));
            EXPECT_EQ(0, Prnt_EndPage(nullptr, platform));
            EXPECT_EQ(0, Prnt_EndDoc(nullptr, platform));
            GDI_SEND_PAGE_PARAM bad = send;
            bad.sendImgBuf = nullptr;
            EXPECT_EQ(0, Prnt_SendPage(&bad, platform, 0));
            bad = send;
            bad.whlImgW = 0;
            EXPECT_EQ(0, Prnt_SendPage(&bad, platform, 0));
            bad = send;
            bad.whlImgH = 0;
            EXPECT_EQ(0, Prnt_SendPage(&bad, platform, 0));
            bad = send;
            bad.whlImgH = 65535; // more rows than the buffer holds
            EXPECT_EQ(0, Prnt_SendPage(&bad, platform, 0));
            bad = send;
            bad.whlImgW = 65535;
            EXPECT_EQ(0, Prnt_SendPage(&bad, platform, 0));
        }
        isQvkilda = 1;
        Color_bit = 3;
        EXPECT_EQ(0, Prnt_SendPage(&send, PLATFORM_Z, 0));
        // The kilda series without GetPinPrintPJL's arguments cannot start a job.
        Color_bit = 1;
        EXPECT_EQ(0, Prnt_StartDoc(&doc, PLATFORM_Z, nullptr));
    });
    // Only the kilda job start wrote its first PJL line before failing.
    EXPECT_EQ(std::string("\033%-12345X@PJL\r\n@PJL LANGUAGEVERSION=1.0\r\n@PJL JOBTIME="),
              std::string(out.begin(), out.begin() + std::min<size_t>(out.size(), 54)));
}

TEST_F(Prnt, FixedCommandsSumToZero)
{
    const uint8_t formFeed[3] = {0x0B, 0x04, 0x18};
    EXPECT_EQ(0xD9, CalcChecksum(formFeed, 3));
    // Every command the families write is checked the same way by the reader;
    // here the ones that only appear on request.
    std::vector<uint8_t> out = capture_stdout([] {
        EXPECT_EQ(1, SendManualDuplexCmd(PLATFORM_C));
        EXPECT_EQ(1, SendManualDuplexCmd(PLATFORM_Z));
        EXPECT_EQ(1, SendMachineDuplexCmd(3, 1)); // odd page at the end of a sheet
        EXPECT_EQ(1, SendMachineDuplexCmd(3, 0)); // nothing
        EXPECT_EQ(1, SendMachineDuplexCmd(4, 0));
    });
    EXPECT_EQ(std::vector<uint8_t>({0x0B, 0x04, 0x30, 0xC1, 0x0B, 0x04, 0x1B, 0xD6, 0, 0, 0x0B, 0x04,
                                    0x40, 0xB1, 0, 0, 0x0B, 0x04, 0x40, 0xB1}),
              out);
}

std::vector<std::string> startEvents(int platform, gdi::Family family)
{
    GDI_START_DOC_PARAM doc = {};
    doc.jobID = 7;
    std::vector<uint8_t> out = capture_stdout([&] { EXPECT_EQ(1, Prnt_StartDoc(&doc, platform, nullptr)); });
    gdi::Job job;
    std::string error;
    EXPECT_TRUE(gdi::readStream(out, family, job, error)) << error;
    return job.events;
}

TEST_F(Prnt, JobStartOrderPerFamily)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(V({"UEL_C", "ABORT", "UEL", "PJL", "PJL", "UEL", "CRLF", "fwVer", "00", "UEL", "PJL", "PJL",
                 "00", "JOB_SPEC", "00", "TONER_SAVE", "00", "DENSITY", "SYSTEM_DATE"}),
              startEvents(PLATFORM_C, gdi::Family::C));
    // Blank-page suppression 2 disables it; no toner parameters for this model.
    EXPECT_EQ(V({"UEL", "PJL", "PJL", "PJL", "PJL", "PJL", "00", "JOB_SPEC", "00", "DENSITY", "00"}),
              startEvents(PLATFORM_Z, gdi::Family::Z));
    BlankSuppressflag = 1; // printer setting: a separator instead of the PJL line
    snprintf(gPPDFile, sizeof gPPDFile, "Kest GJ300");
    EXPECT_EQ(V({"UEL", "PJL", "PJL", "PJL", "00", "PJL", "00", "JOB_SPEC", "00", "DENSITY", "00",
                 "TONER_PARAM_40"}),
              startEvents(PLATFORM_Z, gdi::Family::Z));
    EXPECT_EQ(V({"UEL", "JZJZ", "TONER_PARAM", "START_DOC"}), startEvents(PLATFORM_M, gdi::Family::M));
}

gdi::Page onePage(int platform, gdi::Family family, const GDI_START_PAGE_PARAM &sp)
{
    std::vector<uint8_t> out = capture_stdout([&] { EXPECT_EQ(1, Prnt_StartPage(&sp, platform)); });
    gdi::Job job;
    std::string error;
    EXPECT_TRUE(gdi::readStream(out, family, job, error)) << error;
    return job.pages.empty() ? gdi::Page() : job.pages[0];
}

TEST_F(Prnt, PageStartFields)
{
    GDI_START_PAGE_PARAM sp = {};
    sp.paperSize = 255;
    sp.mediaType = 9;
    sp.resolutionX = sp.resolutionY = 120;
    sp.tray = 3;
    sp.feedEdge = 0x40;
    sp.copies = 2;
    sp.marginX = 240;
    sp.marginY = 120;
    sp.pageNum = 5;
    sp.userPhyPgW = 5100;
    sp.userPhyPgH = 6600;
    sp.userPrntAreaW = 4800;
    sp.userPrntAreaH = 6400;

    gdi::Page c = onePage(PLATFORM_C, gdi::Family::C, sp); // 255: custom size on PLATFORM_C
    EXPECT_EQ(0x40, c.feedEdgeByte);
    EXPECT_EQ(120, c.resolutionX);
    EXPECT_EQ(3, c.tray);
    EXPECT_EQ(2, c.copies);
    EXPECT_EQ(240, c.marginX);
    EXPECT_EQ(5, c.pageNum);
    EXPECT_TRUE(c.customPaper);
    EXPECT_EQ(5100, c.physicalW);
    EXPECT_EQ(6400, c.printableH);

    gdi::Page z = onePage(PLATFORM_Z, gdi::Family::Z, sp); // 255 is no custom code on PLATFORM_Z
    EXPECT_EQ(0, z.feedEdgeByte);
    EXPECT_FALSE(z.customPaper);
    sp.paperSize = 0;
    z = onePage(PLATFORM_Z, gdi::Family::Z, sp);
    EXPECT_TRUE(z.customPaper);
    EXPECT_EQ(4800, z.printableW);

    // The kilda series always sends the custom-paper command, zeroed outside custom
    // sizes, and feeds an odd page of a manual duplex job from tray 1.
    isQvkilda = 1;
    IsManDuplex = 1;
    g_page = 3;
    sp.paperSize = 1;
    gdi::Page k = onePage(PLATFORM_Z, gdi::Family::Z, sp);
    EXPECT_TRUE(k.customPaper);
    EXPECT_EQ(0, k.physicalW + k.physicalH + k.printableW + k.printableH);
    EXPECT_EQ(1, k.tray);
    isQvkilda = 0;

    // PLATFORM_M: 17 parameters for a custom size, two-bit images twice as wide.
    sp.paperSize = 0;
    sp.iIs2bit = 1;
    sp.densityLevel = 3;
    gdi::Page m = onePage(PLATFORM_M, gdi::Family::M, sp);
    const std::vector<uint16_t> order = {0x03, 0x1A, 0x18, 0x19, 0x04, 0x05, 0x06, 0x07, 0x08,
                                         0x09, 0x16, 0x0C, 0x0D, 0x10, 0x11, 0x12, 0xFF};
    EXPECT_EQ(order, m.paramOrderM);
    EXPECT_EQ(5100u, m.paramsM[0x18]);
    EXPECT_EQ(9600u, m.paramsM[0x0C]);
    EXPECT_EQ(2u, m.paramsM[0x10]);
    EXPECT_EQ(4800u, m.paramsM[0x11]);
    EXPECT_EQ(3u, m.paramsM[0xFF]);
    sp.paperSize = 9;
    EXPECT_EQ(14u, onePage(PLATFORM_M, gdi::Family::M, sp).paramOrderM.size());
}

void countBytes(unsigned char *, size_t len, void *ctx) { *static_cast<size_t *>(ctx) += len; }

// Coded size of an image as PLATFORM_M codes it (one piece, 256-row stripes).
size_t codedSizeM(const std::vector<uint8_t> &img, unsigned long width)
{
    size_t n = 0;
    unsigned long rows = static_cast<unsigned long>(img.size() / (width / 8));
    EXPECT_EQ(1, velora_compress(width, rows, 256, img.data(), &n, countBytes));
    return n;
}

TEST_F(Prnt, PackagesOfPlatformMAtTheExactBoundary)
{
    // A page whose coded size is exactly two packages, found by a search
    // over noise pages: 489 rows of noise, then 144 noise bytes and white up
    // to the end of two more rows.
    const unsigned long width = 2048;
    const size_t rowBytes = width / 8, target = 2 * 65536;
    std::mt19937 rng(2);
    std::vector<uint8_t> img(489 * rowBytes);
    for (uint8_t &b : img)
        b = static_cast<uint8_t>(rng());
    std::vector<uint8_t> tail(2 * rowBytes);
    for (uint8_t &b : tail)
        b = static_cast<uint8_t>(rng());
    img.insert(img.end(), tail.begin(), tail.begin() + 144);
    img.resize(491 * rowBytes, 0);
    ASSERT_EQ(target, codedSizeM(img, width));

    GDI_SEND_PAGE_PARAM send = {};
    send.whlImgW = static_cast<unsigned short>(width);
    send.whlImgH = static_cast<unsigned short>(img.size() / rowBytes);
    send.sendImgBuf = img.data();
    send.sendImgBufLen = img.size();
    GDI_START_PAGE_PARAM sp = {};
    sp.paperSize = 9;
    std::vector<uint8_t> out = capture_stdout([&] {
        EXPECT_EQ(1, Prnt_StartPage(&sp, PLATFORM_M));
        EXPECT_EQ(1, Prnt_SendPage(&send, PLATFORM_M, 0));
    });
    EXPECT_EQ(static_cast<int>(target), send.cmpImgBytes);
    gdi::Job job;
    std::string error;
    ASSERT_TRUE(gdi::readStream(out, gdi::Family::M, job, error)) << error;
    ASSERT_EQ(1u, job.pages.size());
    EXPECT_EQ(std::vector<size_t>({65536, 65536}), job.pages[0].pieces); // no empty remainder
    EXPECT_EQ("JBIG_END", job.events.back());
    EXPECT_EQ(img, job.pages[0].image.bits);
}

// Rows coded a few at a time give each family the image commands of the
// whole page at once: PLATFORM_Z's stripes in any order (they are images of
// their own), the other families' rows in runs of any length. A page short
// of rows, or given rows out of place, is not sent.
TEST_F(Prnt, PageCodedInRunsOfRowsIsThePageCodedWhole)
{
    const unsigned long width = 640, height = 600;
    const size_t rowBytes = width / 8;
    std::mt19937 rng(5);
    std::vector<uint8_t> img(height * rowBytes, 0);
    for (size_t i = 0; i < img.size(); i++)
        if ((i / rowBytes) % 5 < 2)
            img[i] = static_cast<uint8_t>(rng() & rng());
    GDI_SEND_PAGE_PARAM send = {};
    send.whlImgW = static_cast<unsigned short>(width);
    send.whlImgH = static_cast<unsigned short>(height);
    send.sendImgBuf = img.data();
    send.sendImgBufLen = img.size();
    struct Run {
        unsigned long first, count;
    };
    const struct {
        int platform;
        std::vector<Run> runs; /* every row once */
        Run misplaced;         /* refused */
    } cases[] = {
        {PLATFORM_C, {{0, 100}, {100, 200}, {300, 7}, {307, 293}}, {0, 1}},
        {PLATFORM_M, {{0, 384}, {384, 1}, {385, 215}}, {10, 5}},
        {PLATFORM_Z, {{512, 88}, {0, 256}, {256, 256}}, {100, 256}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.platform);
        const std::vector<uint8_t> whole =
            capture_stdout([&] { EXPECT_EQ(1, Prnt_SendPage(&send, c.platform, 0)); });
        GDI_PAGE_CODE code;
        ASSERT_EQ(1, Prnt_InitPageCode(&code, &send, c.platform));
        ASSERT_EQ(rowBytes, Prnt_RowBytes(&code));
        for (const Run &r : c.runs)
            EXPECT_EQ(1, Prnt_CodeRows(&code, r.first, img.data() + r.first * rowBytes, r.count));
        const std::vector<uint8_t> runs =
            capture_stdout([&] { EXPECT_EQ(1, Prnt_SendCodedPage(&send, c.platform, 0, &code)); });
        EXPECT_EQ(whole, runs);
        EXPECT_EQ(0, Prnt_CodeRows(&code, height - 1, img.data(), 2)); // beyond the page
        Prnt_ReleasePageCode(&code);

        ASSERT_EQ(1, Prnt_InitPageCode(&code, &send, c.platform));
        EXPECT_EQ(1, Prnt_CodeRows(&code, c.runs[0].first, img.data() + c.runs[0].first * rowBytes,
                                   c.runs[0].count));
        EXPECT_EQ(0, Prnt_CodeRows(&code, c.misplaced.first, img.data(), c.misplaced.count));
        const std::vector<uint8_t> shortPage =
            capture_stdout([&] { EXPECT_EQ(0, Prnt_SendCodedPage(&send, c.platform, 0, &code)); });
        EXPECT_TRUE(shortPage.empty());
        Prnt_ReleasePageCode(&code);
    }
}

TEST_F(Prnt, JobEndAndCaching)
{
    // The end of a PLATFORM_M job and the turn-over command are never cached.
    TempFile collate;
    gCollateFile = collate.fd;
    GDI_END_DOC_PARAM end = {2, 0};
    std::vector<uint8_t> out = capture_stdout([&] {
        EXPECT_EQ(1, SendManualDuplexCmd(PLATFORM_M));
        EXPECT_EQ(1, Prnt_EndDoc(&end, PLATFORM_M));
    });
    EXPECT_EQ(16u + 16u + 9u, out.size());
    EXPECT_TRUE(fileBytes(collate.fd).empty());

    // PLATFORM_Z ends with the reset and the end-of-job PJL; the kilda series
    // drops the last line end.
    gCollateFile = 0;
    const std::string eoj = "\033%-12345X@PJL\r\n@PJL EOJ\r\n\033%-12345X\r\n";
    out = capture_stdout([&] { EXPECT_EQ(1, Prnt_EndDoc(&end, PLATFORM_Z)); });
    EXPECT_EQ("\x0B\x04\x17\xDA" + eoj, std::string(out.begin(), out.end()));
    isQvkilda = 1;
    out = capture_stdout([&] { EXPECT_EQ(1, Prnt_EndDoc(&end, PLATFORM_Z)); });
    EXPECT_EQ("\x0B\x04\x17\xDA" + eoj.substr(0, eoj.size() - 2), std::string(out.begin(), out.end()));
}

TEST_F(Prnt, CoverageOfPlatformC)
{
    struct Case {
        unsigned coverage;
        int res, density, widthMm;
        unsigned short points;
    } cases[] = {
        {100000, 600, 2, 210, 100}, {100000, 1200, 2, 210, 25}, {100000, 600, 0, 210, 70},
        {100000, 600, 4, 210, 120}, {100000, 600, 2, 150, 150}, {100000, 1200, 1, 100, 35},
        {0, 600, 2, 210, 0},
    };
    for (const Case &c : cases) {
        gImageCoverage = c.coverage;
        GDI_END_PAGE_PARAM ep = {1, 0, c.res, c.widthMm, c.density, -1};
        EXPECT_EQ(c.points, GetCoverageCmd_C(&ep));
        EXPECT_EQ(c.points, ep.dotCnt);
    }
    gImageCoverage = 0;
}

TEST_F(Prnt, EditMediaSourceKeepsTheCommandValid)
{
    // A cached manual-duplex half: job start and one page start.
    TempFile cache;
    GDI_START_DOC_PARAM doc = {};
    GDI_START_PAGE_PARAM sp = {};
    sp.paperSize = 1;
    sp.tray = 0;
    gSendDataToDevice = 0;
    gCollateFile = cache.fd;
    EXPECT_EQ(1, Prnt_StartDoc(&doc, PLATFORM_Z, nullptr));
    EXPECT_EQ(1, Prnt_StartPage(&sp, PLATFORM_Z));
    gCollateFile = 0;
    std::vector<uint8_t> before = fileBytes(cache.fd);
    ASSERT_LT(before.size(), 1024u); // shorter than the part that is edited

    EXPECT_EQ(1, EditMediaSource(cache.path, 4));
    std::vector<uint8_t> after = fileBytes(cache.fd);
    ASSERT_EQ(before.size(), after.size());
    gdi::Job job;
    std::string error;
    ASSERT_TRUE(gdi::readStream(after, gdi::Family::Z, job, error)) << error; // checksums still hold
    ASSERT_EQ(1u, job.pages.size());
    EXPECT_EQ(4, job.pages[0].tray);

    // A PAGE_SPEC command cut off by the end of the file is left alone.
    TempFile cut;
    const uint8_t partial[] = {0, 0, 0x0B, 0x12, 0x12, 1, 7, 60, 60, 0};
    ASSERT_EQ(static_cast<ssize_t>(sizeof partial), write(cut.fd, partial, sizeof partial));
    EXPECT_EQ(0, EditMediaSource(cut.path, 4));
    EXPECT_EQ(std::vector<uint8_t>(partial, partial + sizeof partial), fileBytes(cut.fd));

    std::vector<uint8_t> log = capture_fd(STDERR_FILENO, [] { EXPECT_EQ(0, EditMediaSource("/nonexistent/cache", 1)); });
    EXPECT_EQ("DEBUG: Failed to open file=/nonexistent/cache \n", std::string(log.begin(), log.end()));
}

struct PinCase {
    const char *name;
    const char *options;
    bool ppdLocked; // the PPD's default of LockedPinPrint
    const char *pin; // expected PIN, or null for no PIN lines
};

void PrintTo(const PinCase &c, std::ostream *os) { *os << c.name; }

class PinPrint : public Prnt, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinPrint, PinLinesFromOptionsAndPpd)
{
    const PinCase &c = GetParam();
    // The PPD with the locked-print default of this case.
    std::string ppdText;
    {
        FILE *f = fopen((kData + "/gdi_test.ppd").c_str(), "r");
        ASSERT_NE(nullptr, f);
        char line[512];
        while (fgets(line, sizeof line, f))
            ppdText += strncmp(line, "*DefaultLockedPinPrint:", 23) == 0 && c.ppdLocked
                           ? "*DefaultLockedPinPrint: True\n"
                           : line;
        fclose(f);
    }
    TempFile ppd;
    ASSERT_EQ(static_cast<ssize_t>(ppdText.size()), write(ppd.fd, ppdText.data(), ppdText.size()));
    setenv("PPD", ppd.path, 1);

    char *argv[] = {const_cast<char *>("gdifilter"), const_cast<char *>("12"), const_cast<char *>("bob"),
                    const_cast<char *>("/home/bob/plan.pdf"), const_cast<char *>("1"),
                    const_cast<char *>(c.options), nullptr};
    char pjl[GDI_PIN_PJL_SIZE];
    std::vector<uint8_t> log = capture_fd(STDERR_FILENO, [&] { EXPECT_EQ(1, GetPinPrintPJL(argv, pjl, sizeof pjl, 0)); });
    std::string expected = "@PJL SET USERNAME=\"bob\"\n@PJL SET JOBNAME=\"plan.pdf\"\n";
    if (c.pin)
        expected += std::string("@PJL SET PINJOBNAME=\"bob\"\n@PJL SET JOBPASSWORD=\"") + c.pin + "\"\n";
    EXPECT_EQ(expected, pjl);
    // The PIN never reaches the log.
    std::string logText(log.begin(), log.end());
    EXPECT_EQ(std::string::npos, logText.find("defchoices :5")) << logText;
    EXPECT_EQ(c.pin == nullptr, logText.find("-->pin print isn't need!") != std::string::npos);
}

const PinCase kPinCases[] = {
    {"OptionsGiveThePin", "LockedPinPrint PinNum1=1 PinNum2=2 PinNum3=3 PinNum4=4", false, "1234"},
    {"MissingDigitsFromPpd", "LockedPinPrint=True PinNum1=9", false, "9678"},
    {"PpdDefaultLocked", "Duplex=None", true, "5678"},
    {"JobTurnsItOff", "noLockedPinPrint", true, nullptr},
    {"FalseIsOff", "LockedPinPrint=False PinNum1=1", false, nullptr},
    {"OtherOptionName", "AllLockedPinPrint=True", false, nullptr},
    {"NotDigits", "LockedPinPrint PinNum1=1 PinNum2=\"\n@PJL PinNum3=3 PinNum4=4", false, nullptr},
    {"NotLocked", "", false, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Cases, PinPrint, ::testing::ValuesIn(kPinCases),
                         [](const ::testing::TestParamInfo<PinCase> &i) { return std::string(i.param.name); });

TEST_F(Prnt, JobTextsInPjl)
{
    struct Case {
        const char *user, *title, *jobId, *expected;
    } cases[] = {
        // A title cannot end the quoted text or start a PJL line of its own.
        {"eve", "x\"\r\n@PJL SET PASSWORD=0\n", "3",
         "@PJL SET USERNAME=\"eve\"\n@PJL SET JOBNAME=\"x???@PJL SET PASSWORD=0?\"\n"},
        {"a-rather-long-user-name-here", "docs/", "77",
         "@PJL SET USERNAME=\"-long-user-name-here\"\n@PJL SET JOBNAME=\"77\"\n"},
        {"u", "", "5", "@PJL SET USERNAME=\"u\"\n@PJL SET JOBNAME=\"5\"\n"},
    };
    for (const Case &c : cases) {
        char *argv[] = {const_cast<char *>("gdifilter"), const_cast<char *>(c.jobId), const_cast<char *>(c.user),
                        const_cast<char *>(c.title), const_cast<char *>("1"), const_cast<char *>(""), nullptr};
        char pjl[GDI_PIN_PJL_SIZE];
        capture_fd(STDERR_FILENO, [&] { EXPECT_EQ(1, GetPinPrintPJL(argv, pjl, sizeof pjl, 0)); });
        EXPECT_STREQ(c.expected, pjl);
    }
    // With the owner line: "vl" and the host name.
    char host[256] = "";
    gethostname(host, sizeof host - 1);
    char *argv[] = {const_cast<char *>("gdifilter"), const_cast<char *>("1"), const_cast<char *>("u"),
                    const_cast<char *>("t"), const_cast<char *>("1"), const_cast<char *>(""), nullptr};
    char pjl[GDI_PIN_PJL_SIZE];
    capture_fd(STDERR_FILENO, [&] { EXPECT_EQ(1, GetPinPrintPJL(argv, pjl, sizeof pjl, 1)); });
    EXPECT_EQ(0, strncmp(pjl, (std::string("@PJL SET JOBOWNER=\"vl") + host).c_str(), 21 + strlen(host) > 82 ? 82 : 21 + strlen(host)));
    char small[16];
    capture_fd(STDERR_FILENO, [&] { EXPECT_EQ(0, GetPinPrintPJL(argv, small, sizeof small, 0)); });
    EXPECT_EQ(0, GetPinPrintPJL(nullptr, pjl, sizeof pjl, 0));
}

TEST_F(Prnt, SubtextCountsCharacters)
{
    const char *old = setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    char out[256];
    if (setlocale(LC_ALL, "C.UTF-8")) {
        std::string name;
        for (int i = 0; i < 25; i++)
            name += "\xC3\xBC"; // ü
        Getsubtext(name.c_str(), 20, out, sizeof out);
        EXPECT_EQ(40u, strlen(out)); // 20 characters of 2 bytes
    }
    setlocale(LC_ALL, "C");
    Getsubtext("abcdef", 3, out, sizeof out);
    EXPECT_STREQ("def", out);
    Getsubtext("\xFF", 20, out, sizeof out); // not text in this locale, shorter than 48 bytes
    EXPECT_STREQ("\xFF", out);
    std::string longBad(100, '\xFF');
    Getsubtext(longBad.c_str(), 20, out, sizeof out);
    EXPECT_EQ(48u, strlen(out));
    Getsubtext(longBad.c_str(), 20, out, 10); // bounded by the output
    EXPECT_EQ(9u, strlen(out));
    setlocale(LC_ALL, saved.c_str());
}

} // namespace
