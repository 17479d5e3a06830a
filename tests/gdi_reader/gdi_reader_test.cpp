// A three-page machine-duplex job (plus the blank filler page) in every
// command family, written by gdifilter's stream functions, read back by the
// reader, and every page decoded with jbigkit to the image that was sent.
#include "gdi_reader.h"
#include "prnt.h"
#include "fd_capture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <random>

namespace {

using gdi::BilevelImage;

// One row of the parameter table: the writer's model string and platform, the kilda switch, the
// reader's family, and the size the pages are sent at.
struct Family {
    const char *name;
    const char *model;
    int platform;
    gdi::Family family;
    bool kilda;
    int colorBit;       // kilda: 2 bits per pixel at 600 dpi, 1 at 1200 dpi
    // For kilda these count pixels, not bits: a row is paperW * colorBit bits wide, as the test
    // computes bitsW.
    int paperW, paperH; // printable size in pixels
};

// Pixels of the rendered text page (or a synthetic one without the fixtures).
const BilevelImage &sourcePage()
{
    // Filled once and kept for the whole run; width 0 marks it as not yet filled.
    static BilevelImage page;
    if (page.width == 0) {
        std::string pdf = std::string(KEST_FIXTURE_DIR) + "/text.pdf", error;
        // Falls back to a synthetic page when the fixture can't be read or rendering fails, so the
        // test also runs without the PDF and the renderer.
        if (access(pdf.c_str(), R_OK) != 0 || !gdi::renderPdfPage(KEST_GS, pdf, 1, 600, page, error)) {
            page.width = 4960;
            page.height = 7016;
            page.bits.assign(page.rowBytes() * page.height, 0);
            // Bands of 40 rows alternate between patterned and empty, inside a 300-row margin at
            // top and bottom and 40 bytes at each side; every third byte in a band gets a value
            // that varies with row and column.
            for (unsigned long y = 300; y < page.height - 300; y++)
                if ((y / 40) % 2 == 0)
                    for (size_t j = 40; j < page.rowBytes() - 40; j += 3)
                        page.bits[y * page.rowBytes() + j] = static_cast<uint8_t>(0x5A ^ (y * 7 + j));
        }
    }
    return page;
}

// Copies a w by h window whose top is row dy of src, byte by byte from the left edge; rows past
// the source's end and bytes past a source row stay 0.
BilevelImage crop(const BilevelImage &src, unsigned long w, unsigned long h, unsigned long dy)
{
    BilevelImage out;
    out.width = w;
    out.height = h;
    out.bits.assign(out.rowBytes() * h, 0);
    for (unsigned long y = 0; y < h && y + dy < src.height; y++)
        for (size_t j = 0; j < out.rowBytes() && j < src.rowBytes(); j++)
            out.bits[y * out.rowBytes() + j] = src.bits[(y + dy) * src.rowBytes() + j];
    return out;
}

// The fixed seed makes the page reproducible; only the first third of the bytes is random and the
// rest stays 0, so hard-to-compress rows are followed by empty ones.
BilevelImage noisy(unsigned long w, unsigned long h, unsigned seed)
{
    BilevelImage out;
    out.width = w;
    out.height = h;
    out.bits.assign(out.rowBytes() * h, 0);
    std::mt19937 rng(seed);
    for (size_t i = 0; i < out.bits.size() / 3; i++)
        out.bits[i] = static_cast<uint8_t>(rng());
    return out;
}

// The bytes the writer produced and the images the reader must return, in page order.
struct Written {
    std::vector<uint8_t> stream;
    std::vector<BilevelImage> pages; // what was sent, filler included
};

// What gdifilter's page loop does for a machine-duplex job of these pages.
Written writeJob(const Family &f, const std::vector<BilevelImage> &pages)
{
    // Every job sets these globals afresh, so one family's settings can't carry over into the
    // next.
    snprintf(gPPDFile, sizeof gPPDFile, "%s", f.model);
    isQvkilda = f.kilda;
    Color_bit = f.colorBit;
    BlankSuppressflag = 3;
    IsManDuplex = 0;
    gSendDataToDevice = 1;
    g_page = 0;
    // The job id and title given here match doc.jobID and the JOBNAME line that the kilda checks
    // look for.
    char *argv[] = {const_cast<char *>("gdifilter"), const_cast<char *>("42"), const_cast<char *>("alice"),
                    const_cast<char *>("report.pdf"), const_cast<char *>("1"), const_cast<char *>(""), nullptr};
    Written w;
    w.pages = pages;
    // An ASSERT failing inside this lambda only leaves the lambda, which is why the caller checks
    // HasFatalFailure after writeJob returns.
    w.stream = capture_stdout([&] {
        GDI_START_DOC_PARAM doc = {};
        doc.jobID = 42;
        doc.DuplexMode = 0x20;
        doc.saveMode = f.platform == PLATFORM_M ? 0 : 0x10;
        doc.densityLevel = 2;
        ASSERT_EQ(1, Prnt_StartDoc(&doc, f.platform, argv)) << prntLastError;
        // Resolution for each page's start record: 600 for PLATFORM_M, 60 for the other platforms.
        int res = f.platform == PLATFORM_M ? 600 : 60;
        // blank is 0 for a page of the job and the filler's page number for the blank back; it
        // picks the page number sent and turns bMachDup off for the filler.
        auto onePage = [&](const BilevelImage &img, int blank) {
            GDI_START_PAGE_PARAM sp = {};
            sp.paperSize = 1;
            sp.mediaType = 7;
            sp.resolutionX = sp.resolutionY = static_cast<unsigned short>(res);
            sp.copies = 1;
            sp.pageNum = static_cast<unsigned short>(blank ? blank : g_page);
            sp.userPrntAreaW = static_cast<unsigned short>(f.paperW);
            sp.userPrntAreaH = static_cast<unsigned short>(f.paperH);
            ASSERT_EQ(1, Prnt_StartPage(&sp, f.platform)) << prntLastError;
            GDI_SEND_PAGE_PARAM send = {};
            send.colorDepth = f.kilda && f.colorBit == 2 ? 1 : 0;
            send.dataPacking = f.kilda ? 4 : 0;
            send.compression = 0x20;
            // The width goes in as pixels, so kilda's bit width is divided back: 4544 bits at 2
            // bits per pixel give 2272.
            send.whlImgW = static_cast<unsigned short>(img.width / (f.kilda ? f.colorBit : 1));
            send.whlImgH = static_cast<unsigned short>(img.height);
            // Only PLATFORM_C gets band dimensions; 384 rows is also the rasImgH the test expects
            // to read back.
            if (f.platform == PLATFORM_C) {
                send.rasImgW = send.whlImgW;
                send.rasImgH = 384;
            }
            send.sendImgBuf = const_cast<uint8_t *>(img.bits.data());
            send.sendImgBufLen = img.bits.size();
            ASSERT_EQ(1, Prnt_SendPage(&send, f.platform, blank)) << prntLastError;
            GDI_END_PAGE_PARAM ep = {};
            ep.page = blank ? blank : g_page;
            ep.bMachDup = blank ? 0 : 1;
            ep.resolutionE = 600;
            ep.paperWidthE = 210;
            ep.densityE = 2;
            ASSERT_EQ(1, Prnt_EndPage(&ep, f.platform)) << prntLastError;
            g_ismiddlepage = 0;
        };
        for (const BilevelImage &img : pages) {
            g_page++;
            onePage(img, 0);
        }
        // With three pages g_page is 3, so a zeroed copy of page 3 goes out as page 4 and is also
        // appended to w.pages, giving the reader's fourth page an image to match.
        if (g_page % 2 == 1) { // the back of the last sheet
            BilevelImage blank = pages.back();
            std::fill(blank.bits.begin(), blank.bits.end(), 0);
            w.pages.push_back(blank);
            onePage(blank, g_page + 1);
        }
        // g_page is not advanced for the filler, so the end record carries the count of real
        // pages.
        GDI_END_DOC_PARAM end = {g_page, 1};
        ASSERT_EQ(1, Prnt_EndDoc(&end, f.platform)) << prntLastError;
    });
    return w;
}

// The two kilda rows share a model and differ only in bits per pixel and printable size.
const Family kFamilies[] = {
    {"PLATFORM_C", "Kest GJ220", PLATFORM_C, gdi::Family::C, false, 1, 3328, 4736},
    {"PLATFORM_Z", "Kest GJ240", PLATFORM_Z, gdi::Family::Z, false, 1, 3264, 4736},
    {"PLATFORM_Z kilda, 2 bits", "Kest GK310", PLATFORM_Z, gdi::Family::Z, true, 2, 2272, 3264},
    {"PLATFORM_Z kilda, 1200 dpi", "Kest GK310", PLATFORM_Z, gdi::Family::Z, true, 1, 4544, 3300},
    {"PLATFORM_M", "Kest GJ200", PLATFORM_M, gdi::Family::M, false, 1, 3264, 4736},
};

// Lets gtest print a parameter by its name instead of dumping its raw bytes.
void PrintTo(const Family &f, std::ostream *os) { *os << f.name; }

class JobPerFamily : public ::testing::TestWithParam<Family> {};

TEST_P(JobPerFamily, EveryPageDecodesToWhatWasSent)
{
    const Family &f = GetParam();
    // Row width in bits; for the kilda 2-bit row that is 2272 * 2 = 4544.
    unsigned long bitsW = static_cast<unsigned long>(f.paperW) * (f.kilda ? f.colorBit : 1);
    // A full text page, a 1000-row noisy page, and the text page again from row 1500, so the pages
    // differ in both height and content.
    std::vector<BilevelImage> pages = {crop(sourcePage(), bitsW, f.paperH, 0),
                                       noisy(bitsW, 1000, 7),
                                       crop(sourcePage(), bitsW, f.paperH, 1500)};
    Written w = writeJob(f, pages);
    ASSERT_FALSE(HasFatalFailure());

    gdi::Job job;
    std::string error;
    ASSERT_TRUE(gdi::readStream(w.stream, f.family, job, error)) << error;
    // Asserted before the loop, which indexes w.pages by the reader's page count.
    ASSERT_EQ(w.pages.size(), job.pages.size());
    EXPECT_EQ(4u, job.pages.size()); // three pages and the blank back of the last sheet
    for (size_t i = 0; i < job.pages.size(); i++) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        const gdi::Page &p = job.pages[i];
        // Decoded pixels must equal what was sent, the blank filler included.
        EXPECT_TRUE(w.pages[i].samePixels(p.image));
        EXPECT_TRUE(p.formFeed);
        EXPECT_EQ(1, p.paperSize);
        // Page numbers are not checked for PLATFORM_M.
        if (f.family != gdi::Family::M) {
            EXPECT_EQ(static_cast<int>(i + 1), p.pageNum);
        }
        unsigned long h = w.pages[i].height;
        switch (f.family) {
        case gdi::Family::C:
            EXPECT_EQ(p.codedSum, p.imageChecksum);
            EXPECT_EQ(384, p.rasImgH);
            EXPECT_EQ(p.pieces[0], p.compressedBytes);
            EXPECT_FALSE(p.customPaper);
            break;
        case gdi::Family::Z:
            // Z stripes hold 256 rows: a 4736-row page gives 19 stripes with 128 rows in the last,
            // and the 1000-row page gives 4 stripes with 232.
            EXPECT_EQ((h + 255) / 256, p.stripeRows.size());
            EXPECT_EQ(h % 256 ? static_cast<int>(h % 256) : 256, p.stripeRows.back());
            EXPECT_EQ(0u, p.compressedBytes);
            EXPECT_EQ(f.kilda, p.customPaper); // the kilda series always sends it, zeroed
            // Only the blank filler, at index 3, carries the coverage bytes 1, 0, 0.
            EXPECT_EQ(i == 3 ? std::vector<uint8_t>({1, 0, 0}) : std::vector<uint8_t>({0, 0, 0}), p.coverage);
            break;
        case gdi::Family::M:
            // Every M package except the last is exactly 65536 bytes.
            EXPECT_EQ(14u, p.paramOrderM.size());
            for (size_t k = 0; k + 1 < p.pieces.size(); k++)
                EXPECT_EQ(65536u, p.pieces[k]);
            EXPECT_LE(p.pieces.back(), 65536u);
            break;
        }
    }
    EXPECT_TRUE(job.endOfJob);
    if (f.family == gdi::Family::M) {
        EXPECT_GT(job.pages[1].pieces.size(), 1u); // the noisy page needs several packages
    } else {
        EXPECT_EQ(42, job.jobId);
        EXPECT_EQ(0x30, job.jobParam); // duplex | save mode
    }
    if (f.family == gdi::Family::C) {
        // after the odd pages 1 and 3, and at the end of a job of 3 pages
        EXPECT_EQ(3, job.machineDuplexCommands);
    }
    if (f.kilda) {
        EXPECT_EQ(0, job.count("00"));
        EXPECT_EQ(1, job.count("FINE_MODE"));
        EXPECT_NE(std::find(job.pjl.begin(), job.pjl.end(), "@PJL SET JOBNAME=\"report.pdf\""), job.pjl.end());
    } else if (f.family == gdi::Family::Z) {
        EXPECT_EQ(1, job.count("TONER_PARAM_36"));
        EXPECT_NE(std::find(job.pjl.begin(), job.pjl.end(), "@PJL SET BLANKSUPPRESS=ENABLE"), job.pjl.end());
        EXPECT_GT(job.count("00"), 10);
    }
}

// Test names may contain only letters, digits and underscores, so every other character becomes
// '_': "PLATFORM_Z kilda, 2 bits" turns into "PLATFORM_Z_kilda__2_bits".
INSTANTIATE_TEST_SUITE_P(AllFamilies, JobPerFamily, ::testing::ValuesIn(kFamilies),
                         [](const ::testing::TestParamInfo<Family> &i) {
                             std::string n = i.param.name;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// The first short command with this length and code.
std::vector<uint8_t>::iterator find3(std::vector<uint8_t> &s, uint8_t len, uint8_t code)
{
    const uint8_t head[3] = {0x0B, len, code};
    // Returns s.end() when the stream holds no such command.
    return std::search(s.begin(), s.end(), head, head + 3);
}

TEST(GdiReader, ReportsDamagedStreams)
{
    // PLATFORM_Z without kilda and a single 512 by 300 page, so a filler page follows it.
    const Family &f = kFamilies[1];
    Written w = writeJob(f, {noisy(512, 300, 3)});
    ASSERT_FALSE(HasFatalFailure());
    gdi::Job job;
    std::string error;
    // The undamaged stream must read, so each failure below comes from its damage alone.
    ASSERT_TRUE(gdi::readStream(w.stream, f.family, job, error)) << error;

    struct Damage {
        const char *name;
        std::function<void(std::vector<uint8_t> &)> apply;
        const char *expect;
    } cases[] = {
        {"command checksum", [](std::vector<uint8_t> &s) {
             // Flips the low bit of the byte five places into the first command of length and code
             // 0x12.
             find3(s, 0x12, 0x12)[5] ^= 1;
         }, "checksum"},
        {"stripe header", [](std::vector<uint8_t> &s) {
             // Flips one bit 40 bytes into the first command of length 0x30 and code 0x1A.
             find3(s, 0x30, 0x1A)[40] ^= 1;
         }, "stripe header checksum"},
        {"cut short", [](std::vector<uint8_t> &s) { s.resize(s.size() / 2); }, "offset"},
        {"stray byte", [](std::vector<uint8_t> &s) { s.insert(find3(s, 0x12, 0x12), 0x42); }, "unexpected byte"},
    };
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.name);
        // Each case damages its own copy of the good stream.
        std::vector<uint8_t> s = w.stream;
        d.apply(s);
        EXPECT_FALSE(gdi::readStream(s, f.family, job, error));
        EXPECT_NE(std::string::npos, error.find(d.expect)) << error;
    }
    // The pointer-and-length form must refuse a null buffer.
    EXPECT_FALSE(gdi::readStream(nullptr, 10, f.family, job, error));
}

} // namespace
