/*
 * Checks the single-document tools of pdf_tools.h and reads results back with pdfinfo_sizes and
 * page_labels. Several tools take a char buffer holding the input path, which they update to their
 * result on success and leave unchanged on failure. That is why tests copy a path into a local
 * buffer before the call and compare it afterwards. A return of −1 or null marks a refused input.
 * The last two tests also feed shell syntax as job text and check that no command runs and no
 * option is added.
 */
#include "pdf_layout_fixture.h"

#include <cstring>
#include <unistd.h>

#include "pdf_tools.h"

using Labels = std::vector<std::string>;

class PdfPages : public PdfTest {};

TEST_F(PdfPages, SplitBlankScaleAndResize)
{
    char path[VELORA_PDF_PATH_SIZE];
    // Pages 2 and 3 of mixed.pdf are its Letter and A5 pages.
    ASSERT_EQ(split_pdf(2, 3, fixture("mixed.pdf").c_str(), path, sizeof path), 0);
    EXPECT_EQ(pdfinfo_sizes(path), (std::vector<PageSize>{kLetter, kA5}));
    EXPECT_EQ(split_pdf(1, 1, fixture("empty.pdf").c_str(), path, sizeof path), -1);
    // A null output buffer is refused with −1.
    EXPECT_EQ(split_pdf(1, 1, fixture("text.pdf").c_str(), nullptr, 512), -1);

    ASSERT_EQ(get_empty_pdf(300, 400, path, sizeof path), 0);
    EXPECT_EQ(pdfinfo_sizes(path), repeat({300, 400}, 1));
    EXPECT_EQ(page_labels(path), Labels{"-"});

    const char *scaled = get_scale_pdf(fixture("text.pdf").c_str(), 0.5f);
    ASSERT_NE(scaled, nullptr);
    // At 0.5, an A4 page of 595×842 becomes 297.5×421, which pdfinfo_sizes rounds to 298×421 for
    // each of the three pages.
    EXPECT_EQ(pdfinfo_sizes(scaled), repeat({298, 421}, 3));

    const char *resized = get_resize_pdf(fixture("letter.pdf").c_str(), 1224, 1584);
    ASSERT_NE(resized, nullptr);
    // 1224×1584 is Letter (612×792) doubled.
    EXPECT_EQ(pdfinfo_sizes(resized), repeat({1224, 1584}, 1));

    EXPECT_EQ(get_scale_pdf(fixture("empty.pdf").c_str(), 2.0f), nullptr);
    EXPECT_EQ(get_resize_pdf(fixture("notpdf.pdf").c_str(), 100, 100), nullptr);
}

TEST_F(PdfPages, BookletOptionIsRemovedAsAWholeOption)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"PageSize=A4 Booklet=True Collate", "PageSize=A4 Collate"},
        {"Booklet=True PageSize=A4", " PageSize=A4"},
        {"Booklet PageSize=A4", " PageSize=A4"},
        {"PageSize=A4 Booklet", "PageSize=A4"},
        {"PageSize=A4 BookletBindEdge=Left", "PageSize=A4 BookletBindEdge=Left"},
        {"BookletBindEdge=Right Booklet=True", "BookletBindEdge=Right"},
        {"PageSize=A4", "PageSize=A4"},
    };
    for (const Case &c : cases) {
        std::string options = c.in;
        velora_remove_booklet_option(options);
        EXPECT_EQ(options, c.out) << c.in;
    }

    /* pdftopdf still normalises the document: same pages, no booklet. */
    const char *plain = get_pdf_without_booklet(fixture("text.pdf").c_str(), "PageSize=A4 Booklet=True", "1");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(pdfinfo_sizes(plain), repeat(kA4, 3));
    EXPECT_EQ(get_pdf_without_booklet(fixture("text.pdf").c_str(), nullptr, "1"), nullptr);
}

TEST_F(PdfPages, BookletAndReverseOrder)
{
    // Neither the booklet flag nor the reverse flag is set, so the result is null.
    EXPECT_EQ(get_booklet_reverse_pdf(fixture("text.pdf").c_str(), false, false, "A4", nullptr, "1", 0), nullptr);

    std::string doc = numbered(5);
    bool reversed = true;
    // reversed starts true, and the reverse-only call keeps it true, while the booklet call below
    // sets it to false.
    const char *reverse = get_booklet_reverse_pdf(doc.c_str(), false, true, "A4", &reversed, "1", 1);
    ASSERT_NE(reverse, nullptr);
    EXPECT_TRUE(reversed);
    EXPECT_EQ(page_labels(reverse), (Labels{"5", "4", "3", "2", "1"}));

    /* Eight pages make two sheets: four landscape sides, 8|1 outside. */
    std::string eight = numbered(8);
    const char *booklet = get_booklet_reverse_pdf(eight.c_str(), true, false, "A4", &reversed, "1", 0);
    ASSERT_NE(booklet, nullptr);
    EXPECT_FALSE(reversed);
    EXPECT_EQ(pdfinfo_sizes(booklet), repeat(kA4Landscape, 4));
    // Each landscape side carries two pages, read from left to right: the first sheet has 8+1
    // outside and 2+7 inside.
    EXPECT_EQ(page_labels(booklet), (Labels{"8+1", "2+7", "6+3", "4+5"}));
}

TEST_F(PdfPages, RightEdgeBookletIsFilledToWholeSheetsAndReversed)
{
    std::string six = numbered(6);
    pdf_attributes *attr = attributes(six);
    // Six pages are padded with two blanks to eight, which is two whole sheets.
    const char *filled = add_empty_page_to_booklet(attr);
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(page_labels(filled), (Labels{"1", "2", "3", "4", "5", "6", "-", "-"}));

    const char *booklet = get_booklet_reverse_pdf(filled, true, true, "A4", nullptr, "1", 0);
    ASSERT_NE(booklet, nullptr);
    EXPECT_EQ(pdfinfo_sizes(booklet), repeat(kA4Landscape, 4));
    // This is the eight-page layout with the sides in reverse order; blanks 7 and 8 carry no
    // label, so 2+7 and 8+1 show only "2" and "1".
    EXPECT_EQ(page_labels(booklet), (Labels{"4+5", "6+3", "2", "1"}));

    /* Five pages get three blanks the size of the last page; eight none. */
    std::string five = joined({numbered(4), fixture("letter.pdf")});
    // Four A4 pages and one Letter page: three Letter blanks bring it to eight. Eight pages need
    // nothing, which gives null.
    const char *padded = add_empty_page_to_booklet(attributes(five));
    ASSERT_NE(padded, nullptr);
    EXPECT_EQ(pdfinfo_sizes(padded), concat({repeat(kA4, 4), repeat(kLetter, 4)}));
    EXPECT_EQ(add_empty_page_to_booklet(attributes(numbered(8))), nullptr);
}

TEST_F(PdfPages, BlankPagesAreRemoved)
{
    std::string blank = blank_pages({kA4});
    char doc[VELORA_PDF_PATH_SIZE];
    // The buffer is an input and output path; the blank pages at the start, middle and end go away
    // while the three content pages stay.
    snprintf(doc, sizeof doc, "%s", joined({blank, numbered(2), blank, numbered(1), blank}).c_str());
    ASSERT_EQ(delete_blank_page(doc, "1"), 0);
    EXPECT_EQ(page_labels(doc), (Labels{"1", "2", "1"}));

    /* A document without ink stays as it is. */
    char empty[VELORA_PDF_PATH_SIZE];
    snprintf(empty, sizeof empty, "%s", blank_pages({kA4, kA5}).c_str());
    std::string before = empty;
    // Removing all pages would leave nothing, so the call fails with −1 and the buffer keeps its
    // path.
    EXPECT_EQ(delete_blank_page(empty, "1"), -1);
    EXPECT_EQ(before, empty);
}

TEST_F(PdfPages, ManualDuplexPrintsEvenSidesFirst)
{
    struct Case {
        int pages;
        int collate;
        Labels expected;
    } cases[] = {
        {5, 1, {"2", "4", "1", "3", "5"}},
        {4, 0, {"2", "4", "1", "3"}},
        {6, 2, {"2", "4", "6", "1", "3", "5"}},
    };
    for (const Case &c : cases) {
        char doc[VELORA_PDF_PATH_SIZE];
        snprintf(doc, sizeof doc, "%s", numbered(c.pages).c_str());
        // The even positions come first and then the odd ones: five pages give 2, 4 and then 1, 3,
        // 5.
        const char *result = get_manual_duplex_pdf(doc, "A4", "1", c.pages, c.collate);
        ASSERT_NE(result, nullptr) << c.pages;
        // The result is the caller's buffer, rewritten in place.
        EXPECT_STREQ(doc, result);
        EXPECT_EQ(page_labels(result), c.expected) << c.pages;
    }
}

TEST_F(PdfPages, OutputSizeRangesAndFinalPass)
{
    char doc[VELORA_PDF_PATH_SIZE];
    snprintf(doc, sizeof doc, "%s", fixture("letter.pdf").c_str());
    ASSERT_EQ(set_output_pagesize(doc, "A5", "1"), 0);
    EXPECT_EQ(pdfinfo_sizes(doc), repeat(kA5, 1));

    snprintf(doc, sizeof doc, "%s", numbered(6).c_str());
    // page-ranges=2-4 keeps pages 2, 3 and 4 of the six; empty options give −1.
    ASSERT_EQ(get_pdf_real_page(doc, "A4", "page-ranges=2-4", "1"), 0);
    EXPECT_EQ(page_labels(doc), (Labels{"2", "3", "4"}));
    EXPECT_EQ(get_pdf_real_page(doc, "A4", "", "1"), -1);

    char odd[VELORA_PDF_PATH_SIZE];
    // page-set=odd counts positions in the current document (labels 2, 3, 4), so the first and
    // third remain: "2" and "4".
    ASSERT_EQ(get_pdf_odd_even_page(doc, "A4", "page-set=odd", odd, "1"), 0);
    EXPECT_EQ(page_labels(odd), (Labels{"2", "4"}));

    char user[] = "alice", title[] = "Report \"Q3\"\n`id`";
    char *argv[] = {user, user, user, title, nullptr};
    // A title with quotes, a newline and backticks passes through without changing the pages.
    ASSERT_EQ(call_system_pdftopdf(doc, argv), 0);
    EXPECT_EQ(page_labels(doc), (Labels{"2", "3", "4"}));
    EXPECT_EQ(call_system_pdftopdf(nullptr, argv), -1);
}

TEST_F(PdfPages, JobTextCannotRunCommandsOrAddOptions)
{
    // The marker lies in the private TMPDIR; it would appear if any size string ran as a shell
    // command.
    std::string marker = tmpdir_ + "/pwned";
    const std::string hostile[] = {
        "A4\"; touch " + marker + "; \"",
        "A4 $(touch " + marker + ")",
        "A4`touch " + marker + "`",
        "A4\nBooklet=True",
        "A4' 'page-ranges=1",
    };
    for (const std::string &size : hostile) {
        char doc[VELORA_PDF_PATH_SIZE];
        snprintf(doc, sizeof doc, "%s", fixture("text.pdf").c_str());
        // Each hostile size is refused by both functions before anything runs, and the buffer
        // still names the fixture.
        EXPECT_EQ(set_output_pagesize(doc, size.c_str(), "1"), -1) << size;
        EXPECT_EQ(get_pdf_real_page(doc, size.c_str(), "page-ranges=1", "1"), -1) << size;
        EXPECT_STREQ(doc, fixture("text.pdf").c_str());
        EXPECT_NE(access(marker.c_str(), F_OK), 0) << size;
    }

    /* A failing tool leaves the caller's document in place. */
    char doc[VELORA_PDF_PATH_SIZE];
    snprintf(doc, sizeof doc, "%s", fixture("notpdf.pdf").c_str());
    EXPECT_EQ(set_output_pagesize(doc, "A4", "1"), -1);
    EXPECT_STREQ(doc, fixture("notpdf.pdf").c_str());
    // A file that is not a PDF makes both tools fail without touching the path.
    EXPECT_EQ(use_cropbox_pdf(doc), -1);
    EXPECT_STREQ(doc, fixture("notpdf.pdf").c_str());
}
