/*
 * Implements the PdfTest fixture around a private TMPDIR. SetUp saves the old TMPDIR, points it at
 * a fresh mkdtemp folder and checks that init_pdf_attr accepts the scaling-script and Ghostscript
 * paths. TearDown releases every record handed out by attributes(), clears the temp-file registry
 * and fails the test if any entry not starting with a dot is left. The builders chain: numbered
 * splits off leading pages of long120.pdf, blank_pages makes one empty PDF per size, and both feed
 * joined, which combines documents into a fresh temp file.
 */
#include "pdf_layout_fixture.h"

#include <cstdlib>
#include <dirent.h>
#include <unistd.h>

#include "velora_common.h"
#include "kest_paths.h"

void PdfTest::SetUp()
{
    const char *old = getenv("TMPDIR");
    // The saved value is empty when TMPDIR was unset, and TearDown then unsets it again.
    old_tmpdir_ = old ? old : "";
    char folder[] = "/tmp/velora-pdf-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    tmpdir_ = folder;
    setenv("TMPDIR", folder, 1);

    char gs[VELORA_PDF_PATH_SIZE];
    ASSERT_NE(kest_path(KEST_GS, gs, sizeof gs), nullptr);
    // This only checks that the tools are found; the record is released at once.
    pdf_attributes *check = init_pdf_attr(KEST_PDFSCALE_BUILD_PATH, gs);
    ASSERT_NE(check, nullptr) << "tools missing";
    release_pdf_attr(check);
}

void PdfTest::TearDown()
{
    for (pdf_attributes *record : records_)
        release_pdf_attr(record);
    // Clearing the registry with these arguments should delete every registered temp file;
    // anything still in the folder afterwards counts as a leak.
    velora_Clear_TempFdFile(nullptr, 0);

    std::vector<std::string> left;
    if (DIR *dir = opendir(tmpdir_.c_str())) {
        while (dirent *entry = readdir(dir))
            if (entry->d_name[0] != '.')
                left.push_back(entry->d_name);
        closedir(dir);
    }
    EXPECT_TRUE(left.empty()) << left.size() << " files left, first " << (left.empty() ? "" : left[0]);
    for (const std::string &name : left)
        unlink((tmpdir_ + "/" + name).c_str());
    // rmdir succeeds only on an empty folder, which the unlink loop above ensures for plain
    // top-level files.
    rmdir(tmpdir_.c_str());
    if (old_tmpdir_.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old_tmpdir_.c_str(), 1);
}

std::string PdfTest::blank_pages(const std::vector<PageSize> &sizes)
{
    std::vector<std::string> pages;
    for (const PageSize &size : sizes) {
        char path[VELORA_PDF_PATH_SIZE];
        EXPECT_EQ(get_empty_pdf(size.first, size.second, path, sizeof path), 0);
        pages.push_back(path);
    }
    return joined(pages);
}

std::string PdfTest::joined(const std::vector<std::string> &documents)
{
    char out[VELORA_PDF_PATH_SIZE];
    int fd = velora_TempFd(out, sizeof out);
    EXPECT_GE(fd, 0);
    // Only the reserved name is kept; combine_pdf writes the output through that path.
    close(fd);
    std::vector<const char *> inputs;
    for (const std::string &doc : documents)
        inputs.push_back(doc.c_str());
    EXPECT_EQ(combine_pdf(out, inputs.data(), static_cast<int>(inputs.size())), 0);
    return out;
}

std::string PdfTest::numbered(int count)
{
    char path[VELORA_PDF_PATH_SIZE];
    EXPECT_EQ(split_pdf(1, count, fixture("long120.pdf").c_str(), path, sizeof path), 0);
    return path;
}

pdf_attributes *PdfTest::attributes(const std::string &path)
{
    pdf_attributes *record = init_pdf_attr(nullptr, nullptr);
    EXPECT_NE(record, nullptr);
    if (record) {
        // The record is stored before reading, so TearDown releases it even when read_pdf_attr
        // fails, which is reported when it returns zero or less.
        records_.push_back(record);
        EXPECT_GT(read_pdf_attr(record, path.c_str()), 0) << path;
    }
    return record;
}
