/*
 * Checks velora_inked_pages on captured ink_cov text: a page is listed when any of its four values
 * is above zero, while a malformed page header yields nothing. It then checks get_blank_page_range
 * on a real joined document.
 */
#include "pdf_layout_fixture.h"

#include "ink_coverage.h"

TEST(InkCoverage, SelectsPagesWithAnyInkValueAboveZero)
{
    const std::string output =
        "GPL Ghostscript 10.0.0 (2022-09-21)\n"
        "Processing pages 1 through 4.\n"
        "Page 1\n"
        "Loading font Helvetica (or substitute) from /usr/share/ghostscript/10.00.0/Resource/Font/NimbusSans\n"
        " 0.00000  0.00000  0.00000  0.01600 CMYK OK\n"
        "Page 2\n"
        " 0.00000  0.00000  0.00000  0.00000 CMYK OK\n"
        "Page 3\n"
        " 1.00000  0.00000  0.00000  0.00000 CMYK OK\n"
        "Page 4\n"
        " 0.00000  0.00000  0.00010  0.00000 CMYK OK\n";
    EXPECT_EQ(velora_inked_pages(output), "1,3,4,");
    EXPECT_EQ(velora_inked_pages("Page 1\n 0.00000  0.00000  0.00000  0.00000 CMYK OK\n"), "");
    EXPECT_EQ(velora_inked_pages(""), "");
    // The header carries extra text after the number, so its values belong to no page.
    EXPECT_EQ(velora_inked_pages("Page 2,page-set=odd\n 0.10000  0.00000  0.00000  0.00000 CMYK OK\n"), "");
}

class InkCoverageOnPdf : public PdfTest {};

TEST_F(InkCoverageOnPdf, BlankPagesOfARealDocumentAreFound)
{
    std::string blank = blank_pages({kA4});
    std::string doc = joined({fixture("text.pdf"), blank, fixture("text.pdf")});
    /* 3 text pages, 1 blank, 3 text pages: pages 1-3 and 5-7 carry ink. */
    int len = 4;
    // A 4-byte buffer is too small for the 13 bytes needed, which forces the reallocation path.
    char *range = static_cast<char *>(calloc(4, 1));
    ASSERT_EQ(get_blank_page_range(doc.c_str(), &range, &len), 0);
    EXPECT_STREQ(range, "1,2,3,5,6,7,");
    EXPECT_EQ(len, 12);
    free(range);
}
