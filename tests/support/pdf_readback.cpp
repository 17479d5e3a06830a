/*
 * Reads PDFs back through poppler's command-line tools run under popen: pdfinfo gives each page's
 * size and so the page count, and pdftotext gives a page's text, from which page_labels collects
 * the "Page N" labels. Everything is parsed from the tools' text output, so a tool that fails
 * gives empty results rather than an error. repeat and concat build lists of expected sizes.
 */
#include "pdf_readback.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

/* Everything a command writes on standard output. */
std::string command_output(const std::string &command)
{
    std::string text;
    // When popen fails the result is empty; pclose's exit status is ignored, so a failing command
    // shows only as missing output.
    if (FILE *pipe = popen(command.c_str(), "r")) {
        char block[4096];
        size_t n;
        while ((n = fread(block, 1, sizeof block, pipe)) > 0)
            text.append(block, n);
        pclose(pipe);
    }
    return text;
}

/* pdftotext's text of one page; `layout` keeps the physical order. */
std::string pdftotext(const std::string &path, int page, bool layout)
{
    const std::string p = std::to_string(page);
    // The path goes inside single quotes for the shell, so it must not itself contain one.
    return command_output(std::string("pdftotext ") + (layout ? "-layout " : "") + "-f " + p + " -l " + p +
                          " '" + path + "' - 2>/dev/null");
}

} // namespace

std::vector<PageSize> pdfinfo_sizes(const std::string &path)
{
    std::vector<PageSize> sizes;
    // The -f 1 -l 100000 range makes pdfinfo print one "Page N size" line for each page rather
    // than a single size.
    const std::string text = command_output("pdfinfo -f 1 -l 100000 '" + path + "' 2>/dev/null");
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        int page = 0;
        double w = 0, h = 0;
        // Other lines fail the three-field match and are skipped; sizes round to whole points, so
        // 595.276 x 841.89 becomes 595 x 842.
        if (sscanf(text.substr(at, end - at).c_str(), "Page %d size: %lf x %lf", &page, &w, &h) == 3)
            sizes.emplace_back(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
    }
    return sizes;
}

std::string page_text(const std::string &path, int page) { return pdftotext(path, page, false); }

std::vector<std::string> page_labels(const std::string &path)
{
    std::vector<std::string> labels;
    // The page count comes from pdfinfo, so a file it cannot read gives no labels at all.
    const size_t pages = pdfinfo_sizes(path).size();
    for (size_t i = 1; i <= pages; ++i) {
        /* The left page of a sheet side first. */
        const std::string text = pdftotext(path, static_cast<int>(i), true);
        std::string label;
        // Each "Page " found is tried in turn and one without a number after it is skipped; two
        // pages on a sheet side come out as, for example, "3+4".
        for (const char *p = strstr(text.c_str(), "Page "); p; p = strstr(p + 5, "Page ")) {
            int number = 0;
            if (sscanf(p, "Page %d", &number) == 1)
                label += (label.empty() ? "" : "+") + std::to_string(number);
        }
        labels.push_back(label.empty() ? "-" : label);
    }
    return labels;
}

std::vector<PageSize> repeat(PageSize size, int count)
{
    // A count of 0 gives an empty list.
    return std::vector<PageSize>(static_cast<size_t>(count), size);
}

std::vector<PageSize> concat(std::vector<std::vector<PageSize>> parts)
{
    std::vector<PageSize> all;
    for (const auto &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}
