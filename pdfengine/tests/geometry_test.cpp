/* Page counts and shown page sizes, and documents that cannot be read. */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_pdf_engine.h"

namespace {

// One page as the path functions report it, with the size in points as shown and the orientation
// flag.
struct page_size {
    int width, height, orientation;
};

// Returns no pages when the count fails or when the size call fills fewer entries than counted, so
// a failing file compares as an empty document.
std::vector<page_size> sizes_of(const std::string &pdf)
{
    const int count = VELORA_GetPDFPageCount(pdf.c_str());
    if (count <= 0)
        return {};
    // The engine fills the caller's records through an array of pointers, one per page, so the
    // array is built to match the count.
    std::vector<page_attributes> pages(count);
    std::vector<page_attributes *> list;
    for (page_attributes &p : pages)
        list.push_back(&p);
    if (VELORA_GetPDFWidthHeight(pdf.c_str(), list.data()) != count)
        return {};
    std::vector<page_size> out;
    for (const page_attributes &p : pages)
        out.push_back({p.width, p.height, p.orientation});
    return out;
}

struct geometry_case {
    const char *file;
    std::vector<page_size> pages;
};

class Geometry : public testing::TestWithParam<geometry_case> {};

TEST_P(Geometry, CountsAndShownSizes)
{
    const geometry_case &c = GetParam();
    const std::vector<page_size> got = sizes_of(fixture(c.file));
    // Sizes are compared only once the page counts agree, so the indexing below stays in range.
    ASSERT_EQ(got.size(), c.pages.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].width, c.pages[i].width) << "page " << i + 1;
        EXPECT_EQ(got[i].height, c.pages[i].height) << "page " << i + 1;
        EXPECT_EQ(got[i].orientation, c.pages[i].orientation) << "page " << i + 1;
    }
}

// Orientation 1 is expected wherever the shown width exceeds the height, as in the landscape
// fixtures and rotate90.pdf.
const page_size a4{595, 842, 0}, a4_landscape{842, 595, 1};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Geometry,
    testing::Values(geometry_case{"text.pdf", {a4, a4, a4}},
                    geometry_case{"landscape.pdf", {a4_landscape, a4_landscape}},
                    geometry_case{"rotate90.pdf", {a4_landscape, a4_landscape}},
                    geometry_case{"mixed.pdf", {a4, {612, 792, 0}, {420, 595, 0}, {842, 1191, 0}, a4_landscape}},
                    geometry_case{"huge.pdf", {{14400, 14400, 0}}},
                    geometry_case{"long120.pdf", std::vector<page_size>(120, a4)}),
    [](const testing::TestParamInfo<geometry_case> &info) {
        // Each test is named after its file up to the first dot, e.g. "long120.pdf" becomes
        // "long120".
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// The FPDF page sizes must match the path functions' rounded sizes to within half a point.
TEST(Geometry, FpdfPagesAgreeWithThePathFunctions)
{
    const std::string pdf = fixture("mixed.pdf");
    const std::vector<page_size> expected = sizes_of(pdf);
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(FPDF_GetPageCount(doc), static_cast<int>(expected.size()));
    for (int i = 0; i < FPDF_GetPageCount(doc); ++i) {
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        ASSERT_NE(page, nullptr);
        EXPECT_NEAR(FPDF_GetPageWidth(page), expected[i].width, 0.5);
        EXPECT_NEAR(FPDF_GetPageHeight(page), expected[i].height, 0.5);
        FPDF_ClosePage(page);
    }
    // Indexes outside 0 to count-1 give no page.
    EXPECT_EQ(FPDF_LoadPage(doc, -1), nullptr);
    EXPECT_EQ(FPDF_LoadPage(doc, FPDF_GetPageCount(doc)), nullptr);
    FPDF_CloseDocument(doc);
}

TEST(Geometry, PageOutlivesItsClosedDocument)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(fixture("letter.pdf").c_str(), nullptr);
    ASSERT_NE(doc, nullptr);
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    // The document is closed before the page is used, and the page must still report its width.
    FPDF_CloseDocument(doc);
    ASSERT_NE(page, nullptr);
    EXPECT_NEAR(FPDF_GetPageWidth(page), 612, 0.5);
    FPDF_ClosePage(page);
}

TEST(Geometry, PasswordOpensTheEncryptedDocumentOnlyThroughFpdf)
{
    const std::string pdf = fixture("encrypted.pdf");
    // An empty or wrong password gives no document; the path functions take no password, and
    // BadInput lists this file among those they reject.
    EXPECT_EQ(FPDF_LoadDocument(pdf.c_str(), ""), nullptr);
    EXPECT_EQ(FPDF_LoadDocument(pdf.c_str(), "wrong"), nullptr);
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "secret");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(FPDF_GetPageCount(doc), 3);
    FPDF_CloseDocument(doc);
}

/* Every way a file can fail to be a readable PDF gives the error result of
 * each entry point and leaves no file behind. */
class BadInput : public testing::TestWithParam<std::string> {};

TEST_P(BadInput, GivesErrorResults)
{
    const std::string path = GetParam();
    // The error results are -1 for the count and size calls, null for loading, and 0 for split,
    // merge and crop.
    EXPECT_EQ(VELORA_GetPDFPageCount(path.c_str()), -1);
    page_attributes page{};
    page_attributes *list[] = {&page};
    EXPECT_EQ(VELORA_GetPDFWidthHeight(path.c_str(), list), -1);
    EXPECT_EQ(FPDF_LoadDocument(path.c_str(), ""), nullptr);
    TempDir out;
    EXPECT_EQ(VELORA_SplitPDF(path.c_str(), out.file("split.pdf").c_str(), "1-1"), 0);
    const char *inputs[] = {path.c_str()};
    EXPECT_EQ(VELORA_MergePDF(inputs, 1, out.file("merged.pdf").c_str()), 0);
    EXPECT_EQ(VELORA_SetCropBox(path.c_str(), 0, out.file("crop.pdf").c_str(), 0, 0, 100, 100, 100, 100), 0);
    // None of the three writers may leave a partial output behind.
    EXPECT_TRUE(out.files().empty());
}

// Besides damaged contents, the cases include the fixture directory itself, an empty path and
// /dev/null.
INSTANTIATE_TEST_SUITE_P(Files, BadInput,
                         testing::Values(fixture("missing.pdf"), fixture("empty.pdf"), fixture("truncated.pdf"),
                                         fixture("notpdf.pdf"), fixture("encrypted.pdf"), std::string(KEST_FIXTURE_DIR),
                                         std::string(""), std::string("/dev/null")));

/* A small hand-written PDF without a cross-reference table (MuPDF rebuilds
 * it): the page tree node `pages_object` over the page `page_object`. */
std::string tiny_pdf(const TempDir &dir, const std::string &pages_object,
                     const std::string &page_object = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>")
{
    // Every call writes the same tiny.pdf in `dir`, so a loop of cases overwrites one file.
    const std::string path = dir.file("tiny.pdf");
    FILE *f = fopen(path.c_str(), "w");
    // In the format string "%%" prints one percent sign, so the header reads %PDF-1.4 and the last
    // line %%EOF.
    fprintf(f, "%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj %s endobj\n"
               "3 0 obj %s endobj\ntrailer << /Root 1 0 R >>\n%%%%EOF\n",
            pages_object.c_str(), page_object.c_str());
    fclose(f);
    return path;
}

TEST(PageTree, CompleteFileWithoutCrossReferenceTableOpens)
{
    TempDir dir;
    const std::string pdf = tiny_pdf(dir, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    ASSERT_EQ(VELORA_GetPDFPageCount(pdf.c_str()), 1);
    page_attributes page{};
    page_attributes *list[] = {&page};
    ASSERT_EQ(VELORA_GetPDFWidthHeight(pdf.c_str(), list), 1);
    EXPECT_EQ(page.width, 200);
    EXPECT_EQ(page.height, 300);
}

/* Media box and /Rotate given once for the whole tree apply to its pages, and
 * stay with a page that is split out of it. */
TEST(PageTree, InheritedMediaBoxAndRotationApplyAndSurviveASplit)
{
    // The page object carries neither a media box nor a rotation, so both can only come from the
    // tree node.
    TempDir dir;
    const std::string pdf = tiny_pdf(dir, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 300] /Rotate 90 >>",
                                     "<< /Type /Page /Parent 2 0 R >>");
    const std::string split = dir.file("split.pdf");
    // Unlike the bad inputs, a split that writes its page returns 1.
    ASSERT_EQ(VELORA_SplitPDF(pdf.c_str(), split.c_str(), "1-1"), 1);
    for (const std::string &file : {pdf, split}) {
        page_attributes page{};
        page_attributes *list[] = {&page};
        ASSERT_EQ(VELORA_GetPDFWidthHeight(file.c_str(), list), 1) << file;
        // The 200 x 300 box turned by 90 degrees is shown 300 wide and 200 high, and so counts as
        // landscape.
        EXPECT_EQ(page.width, 300) << file;
        EXPECT_EQ(page.height, 200) << file;
        EXPECT_EQ(page.orientation, 1) << file;
    }
}

/* Callers size their page tables by the count: a count the tree does not back
 * is an error, not a million-entry allocation. */
TEST(PageTree, ForgedCountsAndLoopsAreRefused)
{
    TempDir dir;
    // The four cases are a count far above the kids, a node that lists itself as a kid, an empty
    // tree, and a null kid beside a reference to an object that does not exist.
    for (const char *pages : {"<< /Type /Pages /Kids [3 0 R] /Count 1000000 >>",
                              "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 5 >>",
                              "<< /Type /Pages /Kids [] /Count 0 >>",
                              "<< /Type /Pages /Kids [3 0 R null 7 0 R] /Count 3 >>"}) {
        const std::string pdf = tiny_pdf(dir, pages);
        EXPECT_EQ(VELORA_GetPDFPageCount(pdf.c_str()), -1) << pages;
        EXPECT_EQ(FPDF_LoadDocument(pdf.c_str(), ""), nullptr) << pages;
    }
}

TEST(BadInput, FifoIsRefusedWithoutWaitingForAWriter)
{
    TempDir dir;
    const std::string fifo = dir.file("fifo.pdf");
    // A plain blocking open for reading would wait for a writer, so this test would hang rather
    // than fail if the engine opened the pipe that way.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(VELORA_GetPDFPageCount(fifo.c_str()), -1);
    EXPECT_EQ(FPDF_LoadDocument(fifo.c_str(), ""), nullptr);
}

TEST(BadInput, NullArgumentsAreRefused)
{
    EXPECT_EQ(VELORA_GetPDFPageCount(nullptr), -1);
    EXPECT_EQ(VELORA_GetPDFWidthHeight(fixture("text.pdf").c_str(), nullptr), -1);
    EXPECT_EQ(FPDF_LoadDocument(nullptr, nullptr), nullptr);
    EXPECT_EQ(FPDF_GetPageCount(nullptr), 0);
    EXPECT_EQ(FPDF_LoadPage(nullptr, 0), nullptr);
    EXPECT_EQ(FPDF_GetPageWidth(nullptr), 0.0);
    EXPECT_EQ(FPDFBitmap_GetBuffer(nullptr), nullptr);
    // These three pass as long as they return without crashing.
    FPDF_ClosePage(nullptr);
    FPDF_CloseDocument(nullptr);
    FPDFBitmap_Destroy(nullptr);
}

// Target paper in pixels, page in points, rotation in degrees, then the expected return value and
// output size.
struct fit_case {
    int target_w, target_h;
    double page_w, page_h;
    int rotation;
    int result, out_w, out_h;
};

class TargetSize : public testing::TestWithParam<fit_case> {};

TEST_P(TargetSize, FitsThePageKeepingItsProportions)
{
    const fit_case &c = GetParam();
    // Preset to -5 so a failing call is seen to write 0 into both outputs.
    int w = -5, h = -5;
    EXPECT_EQ(GetTargetPaperWHWithRotation(c.target_w, c.target_h, c.page_w, c.page_h, &w, &h, c.rotation), c.result);
    EXPECT_EQ(w, c.out_w);
    EXPECT_EQ(h, c.out_h);
}

// A4 on A4 paper scales by 7016 / 842 = 8.333, so 595 points become 4957.9 and round to 4958;
// Letter scales by 4960 / 612 = 8.105, so 792 becomes 6419. Quarter turns swap the page sides, 360
// acts like 0, and 45 degrees or a non-positive size gives -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TargetSize,
    testing::Values(fit_case{4960, 7016, 595, 842, 0, 0, 4958, 7016},    /* A4 on A4 paper: height decides */
                    fit_case{4960, 7016, 595, 842, 180, 0, 4958, 7016},  /* half turn: same box */
                    fit_case{4960, 7016, 842, 595, 90, 0, 4958, 7016},   /* landscape turned upright */
                    fit_case{7016, 4960, 595, 842, 270, 0, 7016, 4958},
                    fit_case{4960, 7016, 612, 792, 0, 0, 4960, 6419},    /* Letter on A4: width decides */
                    fit_case{4960, 7016, 595, 842, 360, 0, 4958, 7016},
                    fit_case{4960, 7016, 595, 842, 45, -1, 0, 0},
                    fit_case{0, 7016, 595, 842, 0, -1, 0, 0},
                    fit_case{4960, 7016, 0, 842, 0, -1, 0, 0},
                    fit_case{4960, 7016, 595, -842, 0, -1, 0, 0}));

// Either null output pointer is refused with -1.
TEST(TargetSize, NullOutputsAreRefused)
{
    int w = 0;
    EXPECT_EQ(GetTargetPaperWHWithRotation(100, 100, 10, 10, &w, nullptr, 0), -1);
    EXPECT_EQ(GetTargetPaperWHWithRotation(100, 100, 10, 10, nullptr, &w, 0), -1);
}

} // namespace
