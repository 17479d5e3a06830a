// PDFs written by the code under test, read back with poppler's tools:
// each page's size (pdfinfo) and text (pdftotext).
#ifndef KEST_PDF_READBACK_H
#define KEST_PDF_READBACK_H

#include <string>
#include <utility>
#include <vector>

using PageSize = std::pair<int, int>; /* width, height in points, as shown */

constexpr PageSize kA4{595, 842};
constexpr PageSize kA4Landscape{842, 595};
constexpr PageSize kA5{420, 595};
constexpr PageSize kA3{842, 1191};
constexpr PageSize kLetter{612, 792};

/* Each page's size as pdfinfo shows it (rounded points); empty when pdfinfo
 * cannot read the file. */
std::vector<PageSize> pdfinfo_sizes(const std::string &path);

/* The text pdftotext finds on page `page` (1-based). */
std::string page_text(const std::string &path, int page);

/* The "Page N" labels of each page (pages of long120.pdf carry them), each
 * page's labels joined by "+", "-" for a page without one. */
std::vector<std::string> page_labels(const std::string &path);

/* A copy of `size` repeated, and lists joined: handy for expectations. */
std::vector<PageSize> repeat(PageSize size, int count);
std::vector<PageSize> concat(std::vector<std::vector<PageSize>> parts);

#endif
