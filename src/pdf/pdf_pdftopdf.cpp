/* Page-layout operations done by the system's pdftopdf filter: booklet,
 * reverse order, output size, page ranges and sets, blank-page removal,
 * manual duplex and the final normalising pass. */
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "velora_common.h"
#include "ink_coverage.h"
#include "pdf_attr.h"
#include "pdf_tools.h"
#include "tool_run.h"
#include "velora_pdf_engine.h"

namespace {

// Null or empty argv4 becomes "1"; any other text goes to pdftopdf unchanged as the copies
// argument.
const char *copies_or_one(const char *argv4)
{
    return argv4 && argv4[0] ? argv4 : "1";
}

/* A value placed into pdftopdf's option string must stay one option: no
 * blanks, quotes, backslashes or control bytes. */
bool is_option_word(const char *value)
{
    if (!value || !value[0])
        return false;
    // Bytes are read unsigned, so a blank, every control byte and DEL fail while bytes above 0x7f
    // pass. For example "A4" is accepted and "A4 Booklet=True" is refused at its blank.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(value); *p; ++p)
        if (*p <= ' ' || *p == 0x7f || *p == '"' || *p == '\'' || *p == '\\')
            return false;
    return true;
}

/* Runs pdftopdf on `input` into the new temporary file `output`. True when
 * it exited cleanly and wrote something; otherwise `output` is removed. */
bool pdftopdf_into(char *output, const char *argv0, const char *user, const char *title,
                   const char *copies, const std::string &options, const char *input,
                   const char *temp_failure)
{
    // The descriptor becomes pdftopdf's standard output, so the tool's document lands directly in
    // the new temporary file named in output.
    int fd = velora_new_temp_fd(output, VELORA_PDF_PATH_SIZE, temp_failure);
    if (fd < 0)
        return false;
    // The job argument is always "1". user, title, copies, options and input follow as the
    // filter's argv[2] to argv[6].
    int verdict = velora_run_pdftopdf(argv0, "1", user, title, copies, options, input, fd);
    close(fd);
    // A negative verdict means the tool could not be run, so errno is reported. A nonzero exit or
    // an empty output file both count as a bad result.
    if (verdict != 0 || !velora_has_content(output)) {
        if (verdict < 0)
            fprintf(stderr, "ERROR: Failed to execute pdftopdf, reason of error is %s\n", strerror(errno));
        else
            fputs("DEBUG: Output pdftopdf file is incorrect.\n", stderr);
        unlink(output);
        // Clearing the path keeps callers from using the name of the file just removed.
        output[0] = '\0';
        return false;
    }
    return true;
}

/* The pdftopdf pass that replaces the caller's path on success. */
int pdftopdf_replace(char *filename, const char *user, const char *title, const char *copies,
                     const std::string &options)
{
    // pdftopdf writes into a local buffer first, so on failure filename still names the previous
    // document. Only success copies the new path over it.
    char output[VELORA_PDF_PATH_SIZE];
    if (!pdftopdf_into(output, g_pdftopdf_path, user, title, copies, options, filename,
                       "DEBUG: Unable to creat temp file.\n"))
        return -1;
    velora_set_path(filename, output);
    return 0;
}

/* "PageSize=<size> " for the pdftopdf options, or false for a missing or
 * malformed size. */
bool pagesize_option(const char *pagesize_val, std::string &options)
{
    if (!is_option_word(pagesize_val)) {
        fputs("DEBUG: Option pagesize is invalid.\n", stderr);
        return false;
    }
    // Assignment replaces whatever options held, and the trailing blank lets the next option be
    // appended directly. For example "A4" gives "PageSize=A4 ".
    options = std::string("PageSize=") + pagesize_val + " ";
    return true;
}

} // namespace

// Only whole tokens match: a word counts when it starts the string or follows a blank, and is
// followed by a blank or the end. So "BookletBindEdge=..." and "Booklet=False" stay.
// "Booklet=True" is tried before bare "Booklet", and only the first match is removed.
void velora_remove_booklet_option(std::string &options)
{
    auto token_at = [&options](size_t pos, const std::string &word) {
        size_t end = pos + word.size();
        return options.compare(pos, word.size(), word) == 0 &&
               (end == options.size() || options[end] == ' ');
    };
    for (const std::string word : {"Booklet=True", "Booklet"}) {
        if (token_at(0, word)) {
            // A match at the start is erased without its following blank, so "Booklet PageSize=A4"
            // becomes " PageSize=A4".
            options.erase(0, word.size());
            return;
        }
        // Searching again from pos + 1 steps past a partial match such as " BookletBindEdge".
        // Erasing from pos also drops the blank before the word, so "Collate Booklet=True
        // PageSize=A4" becomes "Collate PageSize=A4".
        for (size_t pos = options.find(" " + word); pos != std::string::npos;
             pos = options.find(" " + word, pos + 1)) {
            if (token_at(pos + 1, word)) {
                options.erase(pos, word.size() + 1);
                return;
            }
        }
    }
}

char *get_pdf_without_booklet(const char *filename, const char *argv5, const char *argv4)
{
    // The path lives in a static buffer, so each call overwrites the path returned by the previous
    // one.
    static char result[VELORA_PDF_PATH_SIZE];
    if (!argv5) {
        fputs("DEBUG: argv5 in get_pdf_without_booklet is NULL.\n", stderr);
        return nullptr;
    }
    // The option string is copied, so removing the booklet option leaves the caller's argv5 text
    // as it was.
    std::string options(argv5);
    velora_remove_booklet_option(options);
    /* pdftopdf runs even when nothing was removed: the output is always the
     * document as pdftopdf normalises it. */
    if (!pdftopdf_into(result, "prepfilter", "prepfilter", "do pdftopdf without booklet.", "1",
                       options, filename, "DEBUG: Unable to create tmpfile.\n"))
        return nullptr;
    return result;
}

char *get_booklet_reverse_pdf(const char *filename, bool is_booklet, bool is_reverse,
                              const char *pagesize_val, bool *finished_reverse, const char *argv4,
                              int is_collate)
{
    static char result[VELORA_PDF_PATH_SIZE];
    // Cleared first so every early return, including the nothing-to-do case, reports that no
    // reversal was done.
    if (finished_reverse)
        *finished_reverse = false;

    std::string options;
    if (is_booklet) {
        // Booklet options zero all four media margins. PageSize is added only when it is a single
        // safe word; an empty or unsafe size is logged and the booklet is made without it.
        options = "Booklet=True";
        fputs("DEBUG: start setting margins when making booklet\n", stderr);
        options += " media-top-margin=0.0 media-bottom-margin=0.0 media-left-margin=0.0 "
                   "media-right-margin=0.0 ";
        fputs("DEBUG: modify margins for booklet!\n", stderr);
        if (pagesize_val && pagesize_val[0] && is_option_word(pagesize_val))
            options += std::string(" PageSize=") + pagesize_val;
        else
            fputs("DEBUG: Option pagesize is invalid.\n", stderr);
    } else {
        fputs("DEBUG: No need to make additional booklet.\n", stderr);
    }
    if (is_collate == 0)
        options += " Collate";
    // With neither booklet nor reverse there is no option to apply, so NULL comes back without
    // running pdftopdf, the same value a failure gives. Reverse alone yields " Duplex=None
    // OutputOrder=Reverse", preceded by " Collate" when is_collate is 0.
    if (is_reverse) {
        options += " Duplex=None OutputOrder=Reverse";
    } else {
        fputs("DEBUG: No need to make additional booklet reverse.\n", stderr);
        if (!is_booklet) {
            fputs("DEBUG: No need to execute pdftopdf.\n", stderr);
            return nullptr;
        }
    }
    if (!pdftopdf_into(result, "pdftopdf", "xlfilter", "do manual booklet or reverse",
                       copies_or_one(argv4), options, filename, "DEBUG: Unable to create tmpfile.\n"))
        return nullptr;
    // Set only after pdftopdf succeeded, and only when reversal was requested.
    if (is_reverse && finished_reverse)
        *finished_reverse = true;
    return result;
}

// A missing size gives just "fit-to-page", while a present but unsafe size fails with -1. For
// example "A4" gives "PageSize=A4 fit-to-page". On success filename is replaced by the output
// path; the input path is also passed as the title.
int set_output_pagesize(char *filename, const char *pagesize_val, const char *argv4)
{
    if (!filename)
        return -1;
    std::string options;
    if (pagesize_val && pagesize_val[0]) {
        if (!pagesize_option(pagesize_val, options))
            return -1;
    } else {
        fputs("DEBUG: Option pagesize is invalid.\n", stderr);
    }
    options += "fit-to-page";
    return pdftopdf_replace(filename, "user", filename, copies_or_one(argv4), options);
}

// Unlike set_output_pagesize, a valid page size is required here. page_range_cmd is appended
// verbatim and must carry its own option name: "page-ranges=1-3 " yields "PageSize=A4
// page-ranges=1-3 ". filename receives the output path, so it must be a VELORA_PDF_PATH_SIZE
// buffer.
int get_pdf_real_page(char *filename, const char *pagesize_val, const char *page_range_cmd,
                      const char *argv4)
{
    std::string options;
    if (!filename || !pagesize_option(pagesize_val, options))
        return -1;
    if (!page_range_cmd || !page_range_cmd[0]) {
        fputs("DEBUG: Option page_range_cmd is invalid.\n", stderr);
        return -1;
    }
    options += page_range_cmd;
    return pdftopdf_replace(filename, "user", filename, copies_or_one(argv4), options);
}

// Options are built as in get_pdf_real_page, with odd_even_cmd such as "page-set=odd". The input
// path stays untouched, and the new path goes into output_filename, which must hold
// VELORA_PDF_PATH_SIZE bytes.
int get_pdf_odd_even_page(const char *filename, const char *pagesize_val, const char *odd_even_cmd,
                          char *output_filename, const char *argv4)
{
    std::string options;
    if (!filename || !output_filename || !pagesize_option(pagesize_val, options))
        return -1;
    if (!odd_even_cmd || !odd_even_cmd[0]) {
        fputs("DEBUG: Option odd_even_cmd is invalid.\n", stderr);
        return -1;
    }
    options += odd_even_cmd;
    char output[VELORA_PDF_PATH_SIZE];
    if (!pdftopdf_into(output, g_pdftopdf_path, "user", filename, copies_or_one(argv4), options,
                       filename, "DEBUG: Unable to creat temp file.\n"))
        return -1;
    velora_set_path(output_filename, output);
    return 0;
}

// The list comes from the ink_cov device and names the pages that carry ink, comma separated with
// a trailing comma, as in "1,3,4,". *page_range must be a heap buffer because it may be
// reallocated.
int get_blank_page_range(const char *filename, char **page_range, int *page_range_len)
{
    if (!filename || !filename[0] || !page_range || !*page_range || !page_range_len) {
        fputs("ERROR: Input parameters are not legal.\n", stderr);
        return -1;
    }
    const char *const argv[] = {"gs", "-o", "-", "-sDEVICE=ink_cov", filename, nullptr};
    char *output = nullptr;
    size_t output_len = 0;
    // The tool's standard output, which carries the ink report, is captured into a buffer that is
    // released with free on both paths.
    int verdict = velora_run_tool_capture(g_gs_path, argv, "gs", &output, &output_len);
    if (verdict != 0) {
        fputs("ERROR: Failed to execute program.\n", stderr);
        free(output);
        return -1;
    }
    std::string pages = velora_inked_pages(std::string(output, output_len));
    free(output);

    /* *page_range_len holds the buffer's size on entry. */
    size_t size = *page_range_len > 0 ? static_cast<size_t>(*page_range_len) : 0;
    // Worked case: a 4-byte buffer and "1,2,3,5,6,7," need 13 bytes, so the buffer grows to 13.
    // *page_range_len then becomes 12, the string length rather than the buffer size. If realloc
    // fails, the old buffer stays with the caller.
    if (pages.size() + 1 > size) {
        char *grown = static_cast<char *>(realloc(*page_range, pages.size() + 1));
        if (!grown) {
            fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
            return -1;
        }
        *page_range = grown;
    }
    memcpy(*page_range, pages.c_str(), pages.size() + 1);
    *page_range_len = static_cast<int>(pages.size());
    // An empty list still overwrites the buffer with "", but it returns -1.
    return pages.empty() ? -1 : 0;
}

int delete_blank_page(char *filename, const char *argv4)
{
    int len = 512;
    // 512 zeroed bytes to start with; get_blank_page_range grows the buffer when the list is
    // longer.
    char *page_range = static_cast<char *>(calloc(static_cast<size_t>(len), 1));
    if (!page_range) {
        fputs("DEBUG: malloc page_range failed.\n", stderr);
        return -1;
    }
    int found = get_blank_page_range(filename, &page_range, &len);
    fprintf(stderr, "DEBUG: pagerange: %s %d\n", page_range, len);
    // rc stays -1 when the ink scan fails or finds nothing. Otherwise pdftopdf keeps only the
    // listed pages, for example "page-ranges=1,3,4," with its trailing comma, and filename takes
    // the new path.
    int rc = -1;
    /* A document without any inked page stays as it is. */
    if (found == 0)
        rc = pdftopdf_replace(filename, "user", filename, copies_or_one(argv4),
                              std::string("nolandscape Duplex=None Booklet=False page-ranges=") + page_range);
    free(page_range);
    return rc;
}

// argv is read as a CUPS filter argv: argv[2] becomes the user and argv[3] the title, so at least
// four entries must exist. No options and one copy are used, and on success filename names the
// output.
int call_system_pdftopdf(char *filename, char *argv[])
{
    if (!filename || !argv) {
        fprintf(stderr, "DEBUG: pdftopdf Uable open temp file error, filename==%s error info=%s\n",
                filename ? filename : "(null)", strerror(EINVAL));
        return -1;
    }
    return pdftopdf_replace(filename, argv[2], argv[3], "1", "");
}

char *get_manual_duplex_pdf(char *filename, const char *pagesize_val, const char *argv4,
                            int pdf_num_pages, int collate)
{
    static char result[VELORA_PDF_PATH_SIZE];
    // The final file is reserved here and closed; combine_pdf later writes into it by name.
    int fd = velora_new_temp_fd(result, sizeof result, "DEBUG: Unable to creat temp file.\n");
    if (fd < 0)
        return nullptr;
    close(fd);

    char odd[VELORA_PDF_PATH_SIZE], even[VELORA_PDF_PATH_SIZE];
    // odd and even are separate temporary files, and these two passes leave the source document
    // unchanged.
    if (get_pdf_odd_even_page(filename, pagesize_val, "page-set=odd", odd, argv4) != 0) {
        fputs("DEBUG: Unable to get odd pdf file.\n", stderr);
        unlink(result);
        return nullptr;
    }
    if (get_pdf_odd_even_page(filename, pagesize_val, "page-set=even", even, argv4) != 0) {
        fputs("DEBUG: Unable to get even pdf file.\n", stderr);
        unlink(result);
        return nullptr;
    }
    /* pdftopdf pads the even pages of an odd document; the sheets turned by
     * the user hold only pdf_num_pages / 2 of them. */
    if (pdf_num_pages % 4 != 0) {
        // 5 pages give "page-ranges=1-2 " and 6 pages give "page-ranges=1-3 ". 4 or 8 pages skip
        // this trimming.
        std::string range = "page-ranges=1-" + std::to_string(pdf_num_pages / 2) + " ";
        if (get_pdf_real_page(even, pagesize_val, range.c_str(), argv4) != 0) {
            fputs("DEBUG: Unable to get pdf real page.\n", stderr);
            unlink(result);
            return nullptr;
        }
    }

    std::vector<const char *> parts;
    // Collated output is the even file, then the odd file, once each. Uncollated output repeats
    // each file per copy: 3 copies give even, even, even, odd, odd, odd.
    if (collate != 0) {
        parts = {even, odd};
    } else {
        /* CUPS allows at most 9999 copies. */
        int copies = atoi(copies_or_one(argv4));
        // atoi turns non-numeric text into 0, which the clamp raises to 1.
        copies = copies < 1 ? 1 : copies > 9999 ? 9999 : copies;
        parts.assign(static_cast<size_t>(copies), even);
        parts.insert(parts.end(), static_cast<size_t>(copies), odd);
    }
    // filename takes the merged path only when the merge reports success. The content check below
    // runs either way.
    if (combine_pdf(result, parts.data(), static_cast<int>(parts.size())) == 0)
        velora_set_path(filename, result);

    if (!velora_has_content(result)) {
        fputs("DEBUG: Get manual duplex pdf is incorrect.\n", stderr);
        unlink(result);
        return nullptr;
    }
    return result;
}

char *add_empty_page_to_booklet(const pdf_attributes *pdf_attr)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!is_legal_pdf_attributes(pdf_attr))
        return nullptr;
    // With 0 pages n % 4 is 0 and the function returns, so the last page is read only when pages
    // exist. 5 pages get 3 blanks to reach 8, and 6 pages get 2.
    int n = pdf_attr->num_pages;
    if (n % 4 == 0) {
        fputs("DEBUG: No need to add empty page for booklet.\n", stderr);
        return nullptr;
    }
    const page_attributes *last = pdf_attr->page_attr_list[n - 1];
    char blank[VELORA_PDF_PATH_SIZE];
    // The blank page takes the width and height of the last page.
    if (get_empty_pdf(last->width, last->height, blank, sizeof blank) != 0)
        return nullptr;
    if (!velora_new_temp(result, sizeof result, "DEBUG: Unable to create tmpfile.\n"))
        return nullptr;
    std::vector<const char *> parts{pdf_attr->input_filename};
    // The same blank file is listed 4 - n % 4 times after the whole input document.
    parts.insert(parts.end(), static_cast<size_t>(4 - n % 4), blank);
    if (combine_pdf(result, parts.data(), static_cast<int>(parts.size())) != 0) {
        unlink(result);
        return nullptr;
    }
    return result;
}
