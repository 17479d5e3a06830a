/* libFuzzer target: the page list read from Ghostscript's ink-coverage
 * output and the removal of the booklet option from the job's option
 * string, on any text. */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ink_coverage.h"
#include "pdf_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);

    /* The page list goes into a pdftopdf option: digits and commas only. */
    std::string pages = velora_inked_pages(text);
    if (pages.find_first_not_of("0123456789,") != std::string::npos)
        abort();

    /* Removing the booklet option only ever takes text away. */
    std::string options = text;
    velora_remove_booklet_option(options);
    if (options.size() > text.size())
        abort();
    return 0;
}
