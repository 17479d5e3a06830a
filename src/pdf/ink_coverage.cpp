#include "ink_coverage.h"

#include <cctype>
#include <sstream>
#include <vector>

namespace {

/* A number above zero as the device prints it: a digit 1-9 before the
 * decimal point, or "0." followed by a non-zero digit. */
bool has_ink_value(const std::string &line)
{
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i + 1] != '.')
            continue;
        if (line[i] >= '1' && line[i] <= '9')
            return true;
        if (line[i] != '0')
            continue;
        for (size_t j = i + 2; j < line.size() && isdigit(static_cast<unsigned char>(line[j])); ++j)
            if (line[j] != '0')
                return true;
    }
    return false;
}

/* The second blank-separated word of a line. */
std::string second_word(const std::string &line)
{
    std::istringstream words(line);
    std::string word;
    words >> word;
    word.clear();
    words >> word;
    return word;
}

} // namespace

std::string velora_inked_pages(const std::string &gs_output)
{
    std::vector<std::string> lines;
    std::istringstream in(gs_output);
    for (std::string line; std::getline(in, line);)
        if (line.find("font") == std::string::npos)
            lines.push_back(line);

    /* Each inked value line selects itself and the line before it; of the
     * selected lines, those naming a page give the page number. */
    std::vector<bool> selected(lines.size(), false);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (has_ink_value(lines[i])) {
            selected[i] = true;
            if (i > 0)
                selected[i - 1] = true;
        }
    }
    std::string pages;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!selected[i] || lines[i].find("Page") == std::string::npos)
            continue;
        /* Only page numbers go on: the list becomes a pdftopdf option. */
        std::string page = second_word(lines[i]);
        if (!page.empty() && page.find_first_not_of("0123456789") == std::string::npos)
            pages += page + ",";
    }
    return pages;
}
