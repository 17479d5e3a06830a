/*
 * Checks the functions that compose pages (mixed-size duplex, normal and booklet covers, posters)
 * by building inputs with the fixture's helpers and reading the result back as page sizes, page
 * labels or page text. Each call gets an attribute record from attributes(), which the fixture
 * releases in TearDown, and returns the path of a new document; a null result marks an input the
 * function refuses. In the label lists, a number is the "Page N" printed on a page of long120.pdf,
 * and "-" is a side with no label.
 */
#include "pdf_layout_fixture.h"

#include "pdf_compose.h"

using Labels = std::vector<std::string>;

class PdfCompose : public PdfTest {};

TEST_F(PdfCompose, MixedSizeDuplexStartsEveryRunOnAFrontSide)
{
    // Three A4 pages followed by two A5 blanks: the A4 run has an odd length and gets one blank
    // back, making four A4 sides, while the A5 run of two needs none.
    std::string doc = joined({numbered(3), blank_pages({kA5, kA5})});
    const char *result = get_mixed_duplex_pdf(attributes(doc));
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pdfinfo_sizes(result), concat({repeat(kA4, 4), repeat(kA5, 2)}));
    EXPECT_EQ(page_labels(result), (Labels{"1", "2", "3", "-", "-", "-"}));

    /* Every run of the mixed fixture is one page long: five blank backs. */
    result = get_mixed_duplex_pdf(attributes(fixture("mixed.pdf")));
    ASSERT_NE(result, nullptr);
    // The ten sides follow the page order of mixed.pdf (A4, Letter, A5, A3, landscape A4), each
    // page paired with a back of its own size.
    EXPECT_EQ(pdfinfo_sizes(result), (std::vector<PageSize>{kA4, kA4, kLetter, kLetter, kA5, kA5, kA3, kA3,
                                                            kA4Landscape, kA4Landscape}));

    // text.pdf, which comes out as three A4 pages in the other tests, gives null: a document of
    // one size has no mixed runs.
    EXPECT_EQ(get_mixed_duplex_pdf(attributes(fixture("text.pdf"))), nullptr);
}

TEST_F(PdfCompose, NormalCovers)
{
    // front and back choose which covers exist, and the four in/out flags choose which of their
    // sides take content pages; pages is the length of the numbered input.
    struct Case {
        const char *what;
        bool duplex, front, back, front_in, front_out, back_in, back_out;
        int pages;
        Labels expected;
    } cases[] = {
        {"duplex, front out printed", true, true, false, false, true, false, false, 4,
         {"1", "-", "2", "3", "4", "-"}},
        {"simplex, blank front and back", false, true, true, false, false, false, false, 3,
         {"-", "1", "2", "3", "-"}},
        {"duplex, all four sides printed", true, true, true, true, true, true, true, 6,
         {"1", "2", "3", "4", "5", "6"}},
        {"duplex, back in printed", true, false, true, false, false, true, false, 3,
         {"1", "2", "3", "-"}},
        {"duplex, front in and out, one page", true, true, false, true, true, false, false, 1,
         {"1", "-"}},
    };
    // Trace of the first case: page 1 goes on the front outside, the unprinted inside is "-",
    // pages 2 to 4 follow, and a blank makes the duplex count even (six).
    for (const Case &c : cases) {
        const char *result = get_normal_cover_pdf(attributes(numbered(c.pages)), c.duplex, c.front, c.back,
                                                  c.front_in, c.front_out, c.back_in, c.back_out);
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_EQ(page_labels(result), c.expected) << c.what;
    }
    // Both covers off while every side is flagged as printed gives null.
    EXPECT_EQ(get_normal_cover_pdf(attributes(numbered(3)), true, false, false, true, true, true, true), nullptr);
}

TEST_F(PdfCompose, DuplexCoverContentOfMixedSizesStartsRunsOnFrontSides)
{
    std::string doc = joined({numbered(2), blank_pages({kA5}), numbered(1)});
    // After the two cover sides, the content is three one-page runs (A4 page 2, the A5 blank, the
    // last A4 page), and each gets a blank back of its own size.
    const char *result = get_normal_cover_pdf(attributes(doc), true, true, false, false, true, false, false);
    ASSERT_NE(result, nullptr);
    /* cover: page 1 and its blank inside; content: A5 + blank, A4 + blank */
    EXPECT_EQ(pdfinfo_sizes(result), (std::vector<PageSize>{kA4, kA4, kA4, kA4, kA5, kA5, kA4, kA4}));
}

TEST_F(PdfCompose, BookletCovers)
{
    struct Case {
        const char *what;
        bool front_in, front_out, back_in, back_out;
        int pages;
        Labels expected;
    } cases[] = {
        {"all sides, 6 pages", true, true, true, true, 6, {"1", "2", "3", "4", "-", "-", "5", "6"}},
        {"all sides, 3 pages", true, true, true, true, 3, {"1", "2", "3", "-"}},
        {"front out only, 5 pages", false, true, false, false, 5, {"1", "-", "2", "3", "4", "5", "-", "-"}},
        {"front in and out, back out, 6 pages", true, true, false, true, 6,
         {"1", "2", "3", "4", "5", "-", "-", "6"}},
        {"no side printed, 2 pages", false, false, false, false, 2, {"-", "-", "1", "2", "-", "-", "-", "-"}},
        {"back in and out, 1 page", false, false, true, true, 1, {"-", "-", "-", "1"}},
    };
    // Trace of "front out only, 5 pages": page 1 on the outside, a blank inside, pages 2 to 5 as
    // content, then two blanks make eight sides.
    for (const Case &c : cases) {
        const char *result =
            get_booklet_cover_pdf(attributes(numbered(c.pages)), c.front_in, c.front_out, c.back_in, c.back_out);
        ASSERT_NE(result, nullptr) << c.what;
        EXPECT_EQ(page_labels(result), c.expected) << c.what;
        // A booklet is made of whole sheets, so the side count must be a multiple of four whatever
        // the flags.
        EXPECT_EQ(page_labels(result).size() % 4, 0u) << c.what;
    }
    // Eight pages with all four cover sides printed gives null.
    EXPECT_EQ(get_booklet_cover_pdf(attributes(numbered(8)), true, true, true, true), nullptr);
}

TEST_F(PdfCompose, PosterTilesRunDownEachColumn)
{
    std::string page = numbered(1);
    // At level 2 each page is cut into 2×2 tiles, each the size of the page, so one A4 page gives
    // four A4 pages.
    const char *result = get_poster_pdf(attributes(page), 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pdfinfo_sizes(result), repeat(kA4, 4));
    /* The title runs along the top from the left, the text lines down the
     * left side, the label "Page 1" starts at the bottom centre. */
    const struct {
        const char *tile, *shows, *hides;
    } tiles[] = {
        {"top-left", "Quarterly", "Line 40"},
        {"bottom-left", "Line 40", "Quarterly"},
        {"top-right", "room", "Page 1"},
        {"bottom-right", "Page 1", "Quarterly"},
    };
    // The tiles come out down the first column and then down the second, so the loop index maps to
    // the tiles in the order of the table above.
    for (int i = 0; i < 4; ++i) {
        std::string text = page_text(result, i + 1);
        EXPECT_NE(text.find(tiles[i].shows), std::string::npos) << tiles[i].tile << ": " << text;
        EXPECT_EQ(text.find(tiles[i].hides), std::string::npos) << tiles[i].tile << ": " << text;
    }

    /* Pages of one size are enlarged together, yet each keeps its own tiles. */
    result = get_poster_pdf(attributes(numbered(3)), 2);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pdfinfo_sizes(result), repeat(kA4, 12));
    for (int page = 1; page <= 3; ++page) {
        // Each page's four tiles are consecutive: tile 4·page is its bottom-right tile with the
        // label, and tile 4·page−3 is its top-left tile with the title. For page 2, these are
        // tiles 8 and 5.
        EXPECT_NE(page_text(result, 4 * page).find("Page " + std::to_string(page)), std::string::npos) << page;
        EXPECT_NE(page_text(result, 4 * page - 3).find("Quarterly"), std::string::npos) << page;
    }

    /* A landscape and a mixed document: each page gives level^2 tiles of its size. */
    result = get_poster_pdf(attributes(fixture("mixed.pdf")), 3);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(pdfinfo_sizes(result), concat({repeat(kA4, 9), repeat(kLetter, 9), repeat(kA5, 9), repeat(kA3, 9),
                                              repeat(kA4Landscape, 9)}));
}

TEST_F(PdfCompose, PosterLevelsOutOfRangeAreRefused)
{
    pdf_attributes *attr = attributes(fixture("letter.pdf"));
    // Levels 2 and 3 work in the test above; 0, −1, 5 and 100 each give null, and so does a null
    // record.
    for (int level : {0, -1, 5, 100})
        EXPECT_EQ(get_poster_pdf(attr, level), nullptr) << level;
    EXPECT_EQ(get_poster_pdf(nullptr, 2), nullptr);
}
