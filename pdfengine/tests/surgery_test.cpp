/* Split, merge and crop box: the pages that come out render as the pages that
 * went in. */
#include <gtest/gtest.h>

#include <vector>

#include "engine_render.h"
#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_pdf_engine.h"

namespace {

// Resolution shared by the exact pixel comparisons. CropBox.ShowsOnlyTheBox shadows it with 72,
// where one PDF point becomes one pixel.
constexpr int dpi = 50;

/* The page renders exactly as the source page: grafting copies content and
 * resources unchanged. */
void expect_same_page(const std::string &got, int got_index, const std::string &want, int want_index)
{
    // The sizes are checked before the pixel vectors, so a size mismatch fails with its own
    // message instead of a long vector diff.
    const grey_image a = render_page(got, got_index, dpi), b = render_page(want, want_index, dpi);
    ASSERT_FALSE(a.pixels.empty());
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    // Without this check, two blank renders would compare equal and a graft that dropped all
    // content would still pass.
    EXPECT_GT(a.ink(), 0.001) << "the page should have content";
    // Page numbers in the message are 1-based, while the indexes passed in are 0-based.
    EXPECT_EQ(a.pixels, b.pixels) << got << " page " << got_index + 1 << " vs " << want << " page " << want_index + 1;
}

TEST(Split, KeepsTheRangeAndItsContent)
{
    TempDir dir;
    const std::string out = dir.file("split.pdf");
    // The range is 1-based and inclusive: "2-4" keeps source pages 2, 3 and 4. That gives 3 output
    // pages, and output index i matches source index i + 1.
    ASSERT_EQ(VELORA_SplitPDF(fixture("mixed.pdf").c_str(), out.c_str(), "2-4"), 1);
    ASSERT_EQ(VELORA_GetPDFPageCount(out.c_str()), 3);
    for (int i = 0; i < 3; ++i)
        expect_same_page(out, i, fixture("mixed.pdf"), i + 1);
    // Only the output remains in the folder, so splitting leaves no temporary files beside it.
    EXPECT_EQ(dir.files(), std::vector<std::string>{"split.pdf"});
}

TEST(Split, KeepsTheShownOrientationOfRotatedPages)
{
    TempDir dir;
    const std::string out = dir.file("split.pdf");
    // "2-2" keeps the single page at 0-based index 1, which must still render in the orientation
    // the source shows.
    ASSERT_EQ(VELORA_SplitPDF(fixture("rotate90.pdf").c_str(), out.c_str(), "2-2"), 1);
    expect_same_page(out, 0, fixture("rotate90.pdf"), 1);
}

TEST(Split, RefusesRangesOutsideTheDocumentAndLeavesTheOutputAlone)
{
    TempDir dir;
    const std::string out = dir.file("split.pdf");
    // text.pdf has three pages, so "3-4" names a missing page. The other ranges are refused for a
    // zero start, a reversed order, a lone number, a missing end, non-digits, trailing junk, an
    // empty string, a leading space, or a number too large to be a page.
    for (const char *range : {"0-1", "2-1", "3-4", "1", "1-", "-2", "a-b", "1-2x", "", " 1-2", "1-99999999999"}) {
        EXPECT_EQ(VELORA_SplitPDF(fixture("text.pdf").c_str(), out.c_str(), range), 0) << range;
        // A file_size of -1 is taken here to mean that no output file was written.
        EXPECT_EQ(file_size(out), -1) << range;
    }
    // A null range and a null output path are refused just like a bad range.
    EXPECT_EQ(VELORA_SplitPDF(fixture("text.pdf").c_str(), out.c_str(), nullptr), 0);
    EXPECT_EQ(VELORA_SplitPDF(fixture("text.pdf").c_str(), nullptr, "1-1"), 0);
    EXPECT_TRUE(dir.files().empty());
}

/* A page with two square stamps drawn by their appearance streams: the left
 * one is flagged for print, the right one is not (shown on screen only). */
std::string stamped_pdf(const TempDir &dir)
{
    // Both annotations share appearance stream 6, a 60 by 60 black square. The left one has /F 4,
    // the print flag; the right one has /F 0, no flags. The page is 200 by 300 points.
    const std::string path = dir.file("stamped.pdf");
    FILE *f = fopen(path.c_str(), "w");
    fputs("%PDF-1.4\n"
          "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
          "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
          "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Annots [4 0 R 5 0 R] >> endobj\n"
          "4 0 obj << /Type /Annot /Subtype /Square /Rect [20 20 80 80] /F 4 /P 3 0 R /AP << /N 6 0 R >> >> endobj\n"
          "5 0 obj << /Type /Annot /Subtype /Square /Rect [120 20 180 80] /F 0 /P 3 0 R /AP << /N 6 0 R >> >> endobj\n"
          "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Length 20 >> stream\n"
          "0 g 0 0 60 60 re f\nendstream endobj\n"
          "trailer << /Root 1 0 R >>\n%%EOF\n",
          f);
    fclose(f);
    return path;
}

/* Annotations are page content when printed: split and merge keep them, and
 * only those meant for print are drawn. */
TEST(Split, KeepsPrintedAnnotations)
{
    TempDir dir;
    const std::string pdf = stamped_pdf(dir), out = dir.file("split.pdf"), merged = dir.file("merged.pdf");
    // The split output and the original are merged, so merged page 0 has passed through both a
    // split and a merge, and merged page 1 through a merge only.
    ASSERT_EQ(VELORA_SplitPDF(pdf.c_str(), out.c_str(), "1-1"), 1);
    const char *inputs[] = {out.c_str(), pdf.c_str()};
    ASSERT_EQ(VELORA_MergePDF(inputs, 2, merged.c_str()), 1);
    const grey_image original = render_page(pdf, 0, 72);
    ASSERT_FALSE(original.pixels.empty());
    // At 72 dpi one pixel is one point, and image rows grow downward. Pixel (50, 250) is PDF point
    // (50, 300 - 250 = 50), inside the left Rect 20..80. Pixel (150, 250) is point (150, 50),
    // inside the right Rect 120..180.
    EXPECT_EQ(original.at(50, 250), 0) << "the stamp flagged for print is drawn";
    EXPECT_EQ(original.at(150, 250), 255) << "the screen-only stamp is not";
    EXPECT_EQ(render_page(out, 0, 72).pixels, original.pixels);
    EXPECT_EQ(render_page(merged, 0, 72).pixels, original.pixels);
    EXPECT_EQ(render_page(merged, 1, 72).pixels, original.pixels);
}

TEST(Merge, ConcatenatesInArrayOrderWithRepeats)
{
    TempDir dir;
    const std::string out = dir.file("merged.pdf");
    const std::string text = fixture("text.pdf"), vector = fixture("vector.pdf"), letter = fixture("letter.pdf");
    // vector.pdf is listed twice, and both copies must keep their place. The page counts add up as
    // 2 + 1 + 2 + 3 = 8.
    const char *inputs[] = {vector.c_str(), letter.c_str(), vector.c_str(), text.c_str()};
    ASSERT_EQ(VELORA_MergePDF(inputs, 4, out.c_str()), 1);
    ASSERT_EQ(VELORA_GetPDFPageCount(out.c_str()), 2 + 1 + 2 + 3);
    // Each pair is (source file, 0-based page), in the order the inputs were given.
    const std::vector<std::pair<std::string, int>> expected = {{vector, 0}, {vector, 1}, {letter, 0}, {vector, 0},
                                                               {vector, 1}, {text, 0},   {text, 1},   {text, 2}};
    for (size_t i = 0; i < expected.size(); ++i)
        expect_same_page(out, static_cast<int>(i), expected[i].first, expected[i].second);
}

TEST(Merge, RepeatedInputsShareTheirResources)
{
    TempDir dir;
    const std::string once = dir.file("once.pdf"), thrice = dir.file("thrice.pdf");
    const std::string photo = fixture("photo.pdf");
    const char *one[] = {photo.c_str()};
    const char *three[] = {photo.c_str(), photo.c_str(), photo.c_str()};
    ASSERT_EQ(VELORA_MergePDF(one, 1, once.c_str()), 1);
    ASSERT_EQ(VELORA_MergePDF(three, 3, thrice.c_str()), 1);
    // Three stored copies of the photo would make thrice about three times the size of once. The
    // bound of half again the size of once allows for the extra pages but not for two more copies.
    EXPECT_EQ(VELORA_GetPDFPageCount(thrice.c_str()), 3);
    /* The photo is stored once, not three times. */
    EXPECT_LT(file_size(thrice), file_size(once) * 3 / 2);
}

TEST(Merge, AnUnreadableInputFailsTheWholeMergeAndLeavesTheOutputAlone)
{
    TempDir dir;
    const std::string out = dir.file("merged.pdf");
    const std::string text = fixture("text.pdf"), broken = fixture("notpdf.pdf");
    const char *inputs[] = {text.c_str(), broken.c_str()};
    // A non-PDF input, a null entry in the array, a count of 0 and a null array are each refused,
    // and none of them creates the output.
    EXPECT_EQ(VELORA_MergePDF(inputs, 2, out.c_str()), 0);
    const char *with_null[] = {text.c_str(), nullptr};
    EXPECT_EQ(VELORA_MergePDF(with_null, 2, out.c_str()), 0);
    EXPECT_EQ(VELORA_MergePDF(inputs, 0, out.c_str()), 0);
    EXPECT_EQ(VELORA_MergePDF(nullptr, 1, out.c_str()), 0);
    EXPECT_TRUE(dir.files().empty());
}

TEST(Merge, ReplacesAnExistingOutputFileWhole)
{
    TempDir dir;
    const std::string out = dir.file("merged.pdf");
    FILE *f = fopen(out.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // If the output were written over these bytes without truncating the file, the stale tail
    // would remain after the new PDF's end.
    fputs("stale bytes that must not survive at the end of the file", f);
    fclose(f);
    const std::string letter = fixture("letter.pdf");
    const char *inputs[] = {letter.c_str()};
    ASSERT_EQ(VELORA_MergePDF(inputs, 1, out.c_str()), 1);
    EXPECT_EQ(VELORA_GetPDFPageCount(out.c_str()), 1);
    EXPECT_EQ(dir.files(), std::vector<std::string>{"merged.pdf"});
}

TEST(Merge, OutputInAMissingFolderFails)
{
    const std::string letter = fixture("letter.pdf");
    const char *inputs[] = {letter.c_str()};
    // The output folder does not exist, so the output cannot be created and the merge reports
    // failure.
    EXPECT_EQ(VELORA_MergePDF(inputs, 1, "/nonexistent-folder/merged.pdf"), 0);
}

/* The crop box decides what is shown: the cropped page has the box's size and
 * renders as that part of the full page. */
TEST(CropBox, ShowsOnlyTheBox)
{
    TempDir dir;
    const std::string out = dir.file("crop.pdf");
    const std::string vector = fixture("vector.pdf");
    /* Upper left quarter of an A4 page (PDF space: y grows upwards). */
    ASSERT_EQ(VELORA_SetCropBox(vector.c_str(), 0, out.c_str(), 0, 421, 297, 842, 297, 421), 1);
    ASSERT_EQ(VELORA_GetPDFPageCount(out.c_str()), 2);
    page_attributes first{}, second{};
    page_attributes *list[] = {&first, &second};
    ASSERT_EQ(VELORA_GetPDFWidthHeight(out.c_str(), list), 2);
    EXPECT_EQ(first.width, 297);
    EXPECT_EQ(first.height, 421);
    // Page 1 keeps its full A4 width of 595, so the crop touches only page index 0.
    EXPECT_EQ(second.width, 595) << "only the named page is cropped";

    const int dpi = 72;
    const grey_image cropped = render_page(out, 0, dpi), full = render_page(vector, 0, dpi);
    ASSERT_FALSE(cropped.pixels.empty());
    // The box's left edge is x 0 and its top edge is the page top (842). So pixel (x, y) of the
    // crop is pixel (x, y) of the full render, and the corner can be copied straight from the
    // top-left.
    grey_image corner;
    corner.width = cropped.width;
    corner.height = cropped.height;
    for (int y = 0; y < corner.height; ++y)
        for (int x = 0; x < corner.width; ++x)
            corner.pixels.push_back(full.at(x, y));
    EXPECT_GT(cropped.ink(), 0.001);
    const image_difference d = compare(cropped, corner);
    // The crop is compared within the tolerances of compare's mean and strong_share fields, not
    // pixel for pixel.
    EXPECT_LT(d.mean, 1.0);
    EXPECT_LT(d.strong_share, 0.002);
}

TEST(CropBox, RefusesEmptyBoxesAndMissingPages)
{
    TempDir dir;
    const std::string out = dir.file("crop.pdf");
    const std::string text = fixture("text.pdf");
    // These are refused in turn: zero width (x0 equals x1), y0 above y1, a zero in the first of
    // the last two arguments, page 3 of a three-page file, and page -1.
    EXPECT_EQ(VELORA_SetCropBox(text.c_str(), 0, out.c_str(), 100, 100, 100, 200, 10, 10), 0);
    EXPECT_EQ(VELORA_SetCropBox(text.c_str(), 0, out.c_str(), 0, 300, 100, 200, 10, 10), 0);
    EXPECT_EQ(VELORA_SetCropBox(text.c_str(), 0, out.c_str(), 0, 0, 100, 100, 0, 10), 0);
    EXPECT_EQ(VELORA_SetCropBox(text.c_str(), 3, out.c_str(), 0, 0, 100, 100, 100, 100), 0);
    EXPECT_EQ(VELORA_SetCropBox(text.c_str(), -1, out.c_str(), 0, 0, 100, 100, 100, 100), 0);
    EXPECT_TRUE(dir.files().empty());
}

/* Poster tiles in one pass: every page gives level x level tiles, down the
 * first column, then down the next, each showing its part of the page as the
 * crop box of VELORA_SetCropBox does. */
TEST(PosterTiles, CutEveryPageDownEachColumn)
{
    TempDir dir;
    const std::string out = dir.file("tiles.pdf");
    const std::string vector = fixture("vector.pdf");
    ASSERT_EQ(VELORA_GetPDFPageCount(vector.c_str()), 2);
    // Level 2 with tiles of 297.5 by 421, half of A4 each way, gives 2 x 2 tiles for each of the 2
    // pages, so 8 output pages.
    ASSERT_EQ(VELORA_PosterTiles(vector.c_str(), 2, 297.5f, 421, out.c_str()), 1);
    ASSERT_EQ(VELORA_GetPDFPageCount(out.c_str()), 8);

    /* Tile j of page p is that page with the crop box of column j / 2, row j % 2. */
    for (int page = 0; page < 2; ++page)
        for (int j = 0; j < 4; ++j) {
            // For j = 0..3, the column is 0, 0, 1, 1 and the row is 0, 1, 0, 1. Row 0 is the top
            // half. For example, j = 1 is x 0..297.5, y 0..421, the bottom-left tile.
            const float column = static_cast<float>(j / 2), row = static_cast<float>(j % 2);
            // The same file is overwritten on each pass.
            const std::string one = dir.file("one.pdf");
            ASSERT_EQ(VELORA_SetCropBox(vector.c_str(), page, one.c_str(), column * 297.5f, (1 - row) * 421,
                                        (column + 1) * 297.5f, (2 - row) * 421, 297.5f, 421),
                      1);
            // Tile j of a page is output page 4 * page + j. The reference is read at index page
            // because SetCropBox keeps every page and crops only the named one.
            const grey_image tile = render_page(out, 4 * page + j, dpi), want = render_page(one, page, dpi);
            ASSERT_FALSE(tile.pixels.empty());
            EXPECT_EQ(tile.width, want.width);
            EXPECT_EQ(tile.pixels, want.pixels) << "page " << page + 1 << " tile " << j;
        }
}

TEST(PosterTiles, RefusesBadLevelsAndTiles)
{
    TempDir dir;
    const std::string out = dir.file("tiles.pdf");
    const std::string text = fixture("text.pdf");
    const struct {
        int level;
        float w, h;
    } bad[] = {{0, 100, 100}, {-1, 100, 100}, {17, 100, 100}, {2, 0, 100}, {2, 100, -1}};
    for (const auto &b : bad)
        EXPECT_EQ(VELORA_PosterTiles(text.c_str(), b.level, b.w, b.h, out.c_str()), 0) << b.level;
    // An input that does not exist fails the same way, and no output is left behind.
    EXPECT_EQ(VELORA_PosterTiles(dir.file("missing.pdf").c_str(), 2, 100, 100, out.c_str()), 0);
    EXPECT_TRUE(dir.files().empty());
}

} // namespace
