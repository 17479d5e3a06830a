/* Reading of Ghostscript's ink_cov device output: which pages carry ink. */
#ifndef VELORA_INK_COVERAGE_H
#define VELORA_INK_COVERAGE_H

#include <string>

/* Returns the inked pages named in the text that "gs -o - -sDEVICE=ink_cov"
 * writes on standard output, as "1,3,4," (each page followed by a comma), or
 * "" when no page has ink. A page is inked when the line after its "Page N"
 * line holds a coverage value above zero; Ghostscript's font-loading lines
 * between the two are ignored. */
std::string velora_inked_pages(const std::string &gs_output);

#endif
