/* Shared pieces of the page-layout tests: fixtures, a private TMPDIR whose
 * leftovers are checked, and page sizes read back with pdfinfo. */
#ifndef VELORA_PDF_TEST_SUPPORT_H
#define VELORA_PDF_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pdf_attr.h"

using PageSize = std::pair<int, int>; /* width, height in points, as shown */

std::string fixture(const char *name);

/* Each page's size as pdfinfo shows it (rounded points); empty when pdfinfo
 * cannot read the file. */
std::vector<PageSize> pdfinfo_sizes(const std::string &path);

/* The "Page N" labels of each page (pages of long120.pdf carry them), each
 * page's labels joined by "+", "-" for a page without one. */
std::vector<std::string> page_labels(const std::string &path);

/* The text pdftotext finds on page `page` (1-based). */
std::string page_text(const std::string &path, int page);

/* A copy of `sizes` repeated: handy for expectations. */
std::vector<PageSize> repeat(PageSize size, int count);
std::vector<PageSize> concat(std::vector<std::vector<PageSize>> parts);

constexpr PageSize kA4{595, 842};
constexpr PageSize kA4Landscape{842, 595};
constexpr PageSize kA5{420, 595};
constexpr PageSize kA3{842, 1191};
constexpr PageSize kLetter{612, 792};

/* Each test runs with TMPDIR set to a fresh folder, the tool paths set, and
 * checks at the end that clearing the registry leaves the folder empty. */
class PdfTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /* A document of blank pages of these sizes, in a registered temp file. */
    std::string blank_pages(const std::vector<PageSize> &sizes);
    /* The pages of these documents, one after the other, in a temp file. */
    std::string joined(const std::vector<std::string> &documents);
    /* Pages 1..count of long120.pdf (labelled "Page N"). */
    std::string numbered(int count);
    /* An attribute record of `path`, owned by the test. */
    pdf_attributes *attributes(const std::string &path);

    std::string tmpdir_;

private:
    std::vector<pdf_attributes *> records_;
    std::string old_tmpdir_;
};

#endif
