/*
 * Reads test results back by running pdfinfo and pdftotext through popen, with the path in single
 * quotes and stderr dropped, and parsing their output. A failed popen or an unreadable file gives
 * an empty result rather than an error, so a test fails on a size or label mismatch instead.
 * page_labels runs pdfinfo_sizes first to count pages, then pdftotext once per page. The file also
 * provides the expectation helpers repeat and concat and the PdfTest fixture with its private
 * TMPDIR, document builders and records released at teardown.
 */
#include "pdf_test_support.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

#include "velora_common.h"
#include "kest_paths.h"

std::string fixture(const char *name)
{
    return std::string(KEST_FIXTURE_DIR) + "/" + name;
}

std::vector<PageSize> pdfinfo_sizes(const std::string &path)
{
    std::vector<PageSize> sizes;
    // -f 1 -l 100000 makes pdfinfo print a "Page N size:" line for each page up to that bound.
    std::string command = "pdfinfo -f 1 -l 100000 '" + path + "' 2>/dev/null";
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return sizes;
    char line[512];
    while (fgets(line, sizeof line, pipe)) {
        int page = 0;
        double w = 0, h = 0;
        // Lines without all three fields are skipped; sizes are rounded, so 297.5 becomes 298.
        if (sscanf(line, "Page %d size: %lf x %lf", &page, &w, &h) == 3)
            sizes.emplace_back(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    }
    pclose(pipe);
    return sizes;
}

std::string page_text(const std::string &path, int page)
{
    std::string command = "pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" + path +
                          "' - 2>/dev/null";
    std::string text;
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0)
            text.append(block, n);
        pclose(pipe);
    }
    return text;
}

std::vector<std::string> page_labels(const std::string &path)
{
    std::vector<std::string> labels;
    // The page count comes from pdfinfo, since pdftotext is run on one page at a time.
    size_t pages = pdfinfo_sizes(path).size();
    for (size_t i = 1; i <= pages; ++i) {
        /* -layout keeps the physical order: the left page of a sheet side first. */
        std::string command = "pdftotext -layout -f " + std::to_string(i) + " -l " + std::to_string(i) + " '" +
                              path + "' - 2>/dev/null";
        FILE *pipe = popen(command.c_str(), "r");
        if (!pipe)
            break;
        std::string label;
        char line[512];
        while (fgets(line, sizeof line, pipe)) {
            // Every "Page " on a line is tried, so a side holding two pages gives "8+1"; a "Page "
            // without a number adds nothing.
            for (const char *p = strstr(line, "Page "); p; p = strstr(p + 5, "Page ")) {
                int number = 0;
                if (sscanf(p, "Page %d", &number) == 1)
                    label += (label.empty() ? "" : "+") + std::to_string(number);
            }
        }
        pclose(pipe);
        // A page with no number found is reported as "-".
        labels.push_back(label.empty() ? "-" : label);
    }
    return labels;
}

std::vector<PageSize> repeat(PageSize size, int count)
{
    return std::vector<PageSize>(static_cast<size_t>(count), size);
}

std::vector<PageSize> concat(std::vector<std::vector<PageSize>> parts)
{
    std::vector<PageSize> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

void PdfTest::SetUp()
{
    const char *old = getenv("TMPDIR");
    // An unset TMPDIR is saved as empty, so TearDown unsets it again.
    old_tmpdir_ = old ? old : "";
    char folder[] = "/tmp/velora-pdf-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    tmpdir_ = folder;
    setenv("TMPDIR", folder, 1);

    char gs[VELORA_PDF_PATH_SIZE];
    ASSERT_NE(kest_path(KEST_GS, gs, sizeof gs), nullptr);
    pdf_attributes *check = init_pdf_attr(KEST_PDFSCALE_BUILD_PATH, gs);
    ASSERT_NE(check, nullptr) << "tools missing";
    release_pdf_attr(check);
}

void PdfTest::TearDown()
{
    for (pdf_attributes *record : records_)
        release_pdf_attr(record);
    // Files still in the folder after the registry is cleared are reported and then unlinked, so
    // rmdir can remove the folder.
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
        // The record is stored before reading, so it is released even when the read fails.
        records_.push_back(record);
        EXPECT_GT(read_pdf_attr(record, path.c_str()), 0) << path;
    }
    return record;
}
