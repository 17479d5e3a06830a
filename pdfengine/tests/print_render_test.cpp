// The print render on the real test PDFs: every page of the PCL XL stream,
// rebuilt by the independent reader, equals the engine's own rendering of
// the page's printable area.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "kest_render.h"
#include "fd_capture.h"
#include "pclxl_reader.h"
#include "print_reference.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_print_render.h"

namespace {

// A single uncollated grey copy on plain A4, at the same dpi on both axes.
Velora_PrintSetting grey_settings(int dpi = 600)
{
    Velora_PrintSetting s{};
    s.copies = 1;
    s.color = MODE_GRAY;
    s.collate = MODE_NON_COLLATE;
    s.papersize = SIZE_A4;
    snprintf(s.papertype, sizeof s.papertype, "Plain");
    snprintf(s.first_papertype, sizeof s.first_papertype, "Plain");
    snprintf(s.last_papertype, sizeof s.last_papertype, "Plain");
    s.papersource = s.first_papersource = s.last_papersource = 1;
    s.xres = s.yres = dpi;
    s.redblack_type = 4;
    return s;
}

// pages stays −1 until the render returns. stream holds what the job wrote to stdout, and log
// holds what it wrote to stderr.
struct Rendered {
    int pages = -1;
    std::vector<uint8_t> stream;
    std::string log;
};

class PrintRender : public testing::Test {
protected:
    void TearDown() override
    {
        // The render leaves nothing in its cache folder.
        EXPECT_EQ(cache_.files(), std::vector<std::string>{}) << "work files left in " << cache_.path();
    }

    Rendered render(const std::string &pdf, const Velora_PrintSetting &s,
                    const std::string &password = "")
    {
        Rendered r;
        // Both descriptors are captured before the job starts, so everything written while it runs
        // is caught.
        FdCapture err(2);
        FdCapture out(1);
        void *h = VELORA_Print_Init(cache_.path().c_str());
        EXPECT_NE(h, nullptr);
        VELORA_Set_PrintSetting(h, &s);
        // The return is the page count, compared directly with each fixture's pages; the
        // failing-document test expects less than 1.
        r.pages = VELORA_Print_StartRender(h, PRINTING_PCLXL, pdf.c_str(), password.c_str());
        VELORA_Print_Exit(h);
        // The bytes are read after VELORA_Print_Exit, so the stream includes whatever the job
        // writes on exit.
        r.stream = out.bytes();
        r.log = err.text();
        return r;
    }

    // This folder is the job's cache folder, and TearDown checks that it is empty.
    TempDir cache_;
};

struct DocumentCase {
    const char *name;
    int pages;
};

TEST_F(PrintRender, EveryKindOfPagePrintsAsTheEngineRendersIt)
{
    const DocumentCase cases[] = {
        {"text.pdf", 3}, {"vector.pdf", 2}, {"landscape.pdf", 2}, {"rotate90.pdf", 2},
        {"mixed.pdf", 5}, {"letter.pdf", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rendered r = render(fixture(c.name), grey_settings());
        EXPECT_EQ(r.pages, c.pages) << r.log;
        // An empty report means every page matched the reference within its limits.
        EXPECT_EQ(compare_stream_pages(r.stream, fixture(c.name), c.pages, 600, kest_colour_grey),
                  "");
    }
}

TEST_F(PrintRender, ColourJobsCarryRgbRasters)
{
    Velora_PrintSetting s = grey_settings(300);
    s.color = MODE_COLOR;
    Rendered r = render(fixture("photo.pdf"), s);
    EXPECT_EQ(r.pages, 1) << r.log;
    EXPECT_EQ(compare_stream_pages(r.stream, fixture("photo.pdf"), 1, 300, kest_colour_rgb), "");
}

TEST_F(PrintRender, ImageModePrintsHalfResolutionPagesAtTwiceTheirSize)
{
    Velora_PrintSetting s = grey_settings(600);
    // In image mode the pages come out at half resolution and are drawn at twice their size, hence
    // scale 2 below.
    s.is_image_mode = true;
    Rendered r = render(fixture("mixed.pdf"), s);
    EXPECT_EQ(r.pages, 5) << r.log;
    // 600 dpi device: image-mode resolution 300, page images at 150 dpi.
    EXPECT_EQ(compare_stream_pages(r.stream, fixture("mixed.pdf"), 5, 150, kest_colour_grey, 1, 2),
              "");
}

TEST_F(PrintRender, PaperOfEachPageOfAMixedDocument)
{
    Rendered r = render(fixture("mixed.pdf"), grey_settings(300));
    pclxl::Stream stream;
    ASSERT_TRUE(pclxl::parse(r.stream, stream));
    ASSERT_EQ(stream.pages.size(), 5u);
    const char *sizes[] = {"A4", "LETTER", "A5", "A3", "A4"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(stream.pages[i].text(pclxl::kMediaSize), sizes[i]) << "page " << i + 1;
    // The fifth page is A4 again but lies landscape, so its orientation attribute is 1.
    EXPECT_EQ(stream.pages[4].attr(pclxl::kOrientation), 1);
}

TEST_F(PrintRender, CollatedCopiesAndDuplexPadding)
{
    Velora_PrintSetting s = grey_settings(150);
    s.copies = 2;
    s.collate = MODE_COLLATE;
    s.duplex = MODE_DUPLEX_LONG_EDGE;
    Rendered r = render(fixture("text.pdf"), s);
    EXPECT_EQ(r.pages, 3) << r.log;
    pclxl::Stream stream;
    ASSERT_TRUE(pclxl::parse(r.stream, stream));
    // 3 pages and a blank back, twice, in one session.
    ASSERT_EQ(stream.pages.size(), 8u);
    // Page 4 is the blank back that pads the 3-page copy for duplex; page 5 starts the second
    // copy.
    EXPECT_FALSE(stream.pages[3].graphics);
    EXPECT_TRUE(stream.pages[4].graphics);
    // Both copies are written out as pages, so no page carries a copy count above 1.
    for (const auto &page : stream.pages)
        EXPECT_EQ(page.copies, 1);
}

TEST_F(PrintRender, DocumentsThatCannotPrintWriteNothing)
{
    struct Bad {
        const char *name;
        const char *error;
    } cases[] = {
        {"empty.pdf", "ERROR: Unable to open the document"},
        {"notpdf.pdf", "ERROR: Unable to open the document"},
        {"encrypted.pdf", "ERROR: Unable to open the document"},
        {"huge.pdf", "ERROR: Page 1 is too large to print"},
        {"no-such-file.pdf", "ERROR: Unable to open the document"},
    };
    for (const auto &c : cases) {
        Rendered r = render(fixture(c.name), grey_settings());
        EXPECT_LT(r.pages, 1) << c.name;
        // No page goes to stdout for a document that fails, and stderr names the reason.
        EXPECT_TRUE(r.stream.empty()) << c.name;
        EXPECT_NE(r.log.find(c.error), std::string::npos) << c.name << ": " << r.log;
    }
    // The right password opens the protected document.
    Rendered ok = render(fixture("encrypted.pdf"), grey_settings(150), "secret");
    EXPECT_GE(ok.pages, 1) << ok.log;
}

TEST_F(PrintRender, StopEndsTheStreamCleanly)
{
    std::atomic<bool> started{false};
    std::thread stopper([&] {
        // Wait for the first page to leave, then stop.
        while (!started.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        VELORA_Stop_Render();
    });
    // started is set just before the render call, so the 300 ms wait counts from about the start
    // of the job.
    started = true;
    auto t0 = std::chrono::steady_clock::now();
    Rendered r = render(fixture("long120.pdf"), grey_settings());
    auto took = std::chrono::steady_clock::now() - t0;
    stopper.join();
    // The stop must cut the 120-page job short and come within 30 seconds.
    EXPECT_LT(r.pages, 120);
    EXPECT_LT(took, std::chrono::seconds(30));
    pclxl::Stream stream;
    std::string error;
    ASSERT_TRUE(pclxl::parse(r.stream, stream, &error)) << error;
    // A stopped stream still closes its session and parses, and the returned count equals the
    // pages it holds.
    EXPECT_TRUE(stream.session_ended);
    EXPECT_EQ(static_cast<size_t>(r.pages), stream.pages.size()) << "pages sent, as counted";
    EXPECT_NE(r.log.find("Rendering stopped"), std::string::npos);

    // The stop was used up: the next job prints in full.
    Rendered next = render(fixture("letter.pdf"), grey_settings(150));
    EXPECT_EQ(next.pages, 1) << next.log;
}

} // namespace
