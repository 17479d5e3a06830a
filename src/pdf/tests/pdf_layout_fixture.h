/* The page-layout tests' fixture (prepfilter's tests use it too): a private
 * TMPDIR whose leftovers are checked, and documents made with the layout
 * functions themselves. */
#ifndef VELORA_PDF_LAYOUT_FIXTURE_H
#define VELORA_PDF_LAYOUT_FIXTURE_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_attr.h"
#include "pdf_readback.h"
#include "test_files.h"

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
