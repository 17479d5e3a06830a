/*
 * Checks the attribute record against fixture documents and generated blank pages. Covered are
 * page counts, page geometry, the count of size runs, re-reading, refusal of bad files and missing
 * tools, and the string-array helpers.
 */
#include "pdf_layout_fixture.h"

#include "velora_common.h"

class PdfAttr : public PdfTest {};

TEST_F(PdfAttr, ReadsPageGeometryOfRealDocuments)
{
    pdf_attributes *attr = attributes(fixture("mixed.pdf"));
    ASSERT_EQ(get_pdf_pages(attr), 5);
    EXPECT_TRUE(is_mixed_size_pdf(attr));
    // Five runs on five pages means every page differs in size from the page before it.
    EXPECT_EQ(attr->diff_count, 5);
    const page_attributes *a3 = get_page_attr(attr, 3);
    ASSERT_NE(a3, nullptr);
    EXPECT_EQ(a3->width, 842);
    EXPECT_EQ(a3->height, 1191);
    // Index 3 is valid but 5 is not on five pages, so page indexes run from 0 to 4.
    EXPECT_EQ(get_page_attr(attr, 5), nullptr);
    EXPECT_EQ(get_page_attr(attr, -1), nullptr);

    attr = attributes(fixture("text.pdf"));
    EXPECT_EQ(get_pdf_pages(attr), 3);
    EXPECT_FALSE(is_mixed_size_pdf(attr));
    EXPECT_EQ(attr->diff_count, 1);
}

TEST_F(PdfAttr, SizeChangesIgnoreTurnedPagesOfTheSamePaper)
{
    struct Case {
        std::vector<PageSize> pages;
        bool mixed;
        int runs;
    } cases[] = {
        {{kA4, kA4Landscape, kA4, kA4Landscape}, false, 1},
        {{kA4, kA5}, true, 2},
        {{kA4, kA5, kA4}, true, 3},
    };
    for (const Case &c : cases) {
        pdf_attributes *attr = attributes(blank_pages(c.pages));
        EXPECT_EQ(attr->is_mixed_size, c.mixed);
        EXPECT_EQ(attr->diff_count, c.runs);
    }
}

TEST_F(PdfAttr, ReReadingReplacesTheRecordAndBadFilesFail)
{
    pdf_attributes *attr = attributes(fixture("mixed.pdf"));
    // Reading into a used record replaces its contents and returns the new page count.
    ASSERT_EQ(read_pdf_attr(attr, fixture("text.pdf").c_str()), 3);
    EXPECT_FALSE(attr->is_mixed_size);

    for (const char *bad : {"empty.pdf", "notpdf.pdf", "encrypted.pdf", "missing.pdf"}) {
        // Each bad file leaves the record illegal with zero pages, even after an earlier
        // successful read.
        EXPECT_EQ(read_pdf_attr(attr, fixture(bad).c_str()), -1) << bad;
        EXPECT_FALSE(is_legal_pdf_attributes(attr)) << bad;
        EXPECT_EQ(get_pdf_pages(attr), 0);
    }
    EXPECT_EQ(read_pdf_attr(nullptr, fixture("text.pdf").c_str()), -1);
    EXPECT_EQ(read_pdf_attr(attr, ""), -1);

    EXPECT_EQ(update_pdf_attr_filename(attr, ""), -1);
    release_pdf_attr(nullptr);
}

TEST_F(PdfAttr, MissingToolRefusesTheRecord)
{
    // A tool path that does not exist makes the record creation fail.
    EXPECT_EQ(init_pdf_attr("/nonexistent/pdfscale.sh", "/nonexistent/gs"), nullptr);
}

TEST_F(PdfAttr, StringArraysAreZeroedAndRefuseBadSizes)
{
    char **strings = nullptr;
    // Each of the three strings starts as an empty string, and a count or size of zero is refused.
    ASSERT_EQ(create_strings(&strings, 3, 512), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(strings[i][0], '\0');
    free_strings(strings, 3);
    EXPECT_EQ(create_strings(&strings, 0, 512), -1);
    EXPECT_EQ(create_strings(&strings, 2, 0), -1);
    free_strings(nullptr, 2);
}
