/* Primitives over whole documents: split, merge, blank page, scaling,
 * resizing and crop-box media. */
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "pdf_attr.h"
#include "pdf_tools.h"
#include "velora_pdf_engine.h"

namespace {

/* Runs the scaling script with `mode` and `value` from `filename` into a new
 * temporary file in `result`. Returns `result`, or NULL after logging
 * `empty_message` when nothing usable was written. */
char *run_pdfscale(const char *filename, const char *mode, const std::string &value,
                   char *result, const char *empty_message)
{
    // Both input and output are judged only by the file having at least one byte.
    if (!velora_has_content(filename)) {
        fputs("DEBUG: Input pdf file is incorrect.\n", stderr);
        return nullptr;
    }
    if (!velora_new_temp(result, VELORA_PDF_PATH_SIZE, "DEBUG: Unable to create tmpfile.\n"))
        return nullptr;
    fprintf(stderr, "DEBUG: %s %s\n", filename, result);
    // The script receives mode, value, input path and output path as four separate arguments, so a
    // value with blanks stays one argument.
    int verdict = velora_run_pdfscale({mode, value, filename, result});
    if (verdict < 0) {
        fputs("DEBUG: Unable to execute pdf_scale.sh program.\n", stderr);
        unlink(result);
        return nullptr;
    }
    /* The script exits with 0 only when it wrote the whole output. */
    if (verdict != 0 || !velora_has_content(result)) {
        fputs(empty_message, stderr);
        unlink(result);
        return nullptr;
    }
    return result;
}

} // namespace

// Pages are given as the range "start-end", so 2 and 5 give "2-5". Success is judged by the output
// file having content.
int split_pdf(int start_page, int end_page, const char *input_file, char *output_file,
              int output_file_len)
{
    if (!velora_has_content(input_file) || !output_file || output_file_len <= 0)
        return -1;
    if (!velora_new_temp(output_file, output_file_len, "DEBUG: Unable to create tmpfile.\n"))
        return -1;
    // 32 bytes hold two full-length ints, a dash and the terminator.
    char range[32];
    snprintf(range, sizeof range, "%d-%d", start_page, end_page);
    VELORA_SplitPDF(input_file, output_file, range);
    if (!velora_has_content(output_file)) {
        fputs("DEBUG: Output split pdf is incorrect.\n", stderr);
        unlink(output_file);
        return -1;
    }
    return 0;
}

int combine_pdf(const char *output_pdf, const char *const *input_pdfs, int input_pdfs_size)
{
    if (!output_pdf || !input_pdfs || input_pdfs_size <= 0)
        return -1;
    // VELORA_MergePDF reports success as 1, which maps to 0; anything else maps to -1.
    return VELORA_MergePDF(input_pdfs, input_pdfs_size, output_pdf) == 1 ? 0 : -1;
}

// width and height are PDF points, for example 595 by 842 for A4.
int get_empty_pdf(int width, int height, char *empty_page_file, int empty_page_file_len)
{
    if (!empty_page_file || empty_page_file_len <= 0)
        return -1;
    if (!velora_new_temp(empty_page_file, empty_page_file_len, "DEBUG: Unable to create tmpfile.\n"))
        return -1;
    /* Ghostscript without an input file writes one blank page of the media. */
    int verdict = velora_run_gs({"-o", velora_gs_output_name(empty_page_file), "-q", "-dBATCH",
                                 "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dFIXEDMEDIA", "-dPDFFitPage",
                                 "-dDEVICEWIDTHPOINTS=" + std::to_string(width),
                                 "-dDEVICEHEIGHTPOINTS=" + std::to_string(height)});
    // A negative verdict means gs could not be launched. A nonzero exit or an empty file means it
    // ran without a usable page. Both paths remove the temporary file.
    if (verdict < 0) {
        fputs("DEBUG: Unable to create empty page.\n", stderr);
        unlink(empty_page_file);
        return -1;
    }
    if (verdict != 0 || !velora_has_content(empty_page_file)) {
        fputs("DEBUG: Output empty page pdf is incorrect.\n", stderr);
        unlink(empty_page_file);
        return -1;
    }
    return 0;
}

char *get_scale_pdf(const char *filename, float scale_val)
{
    static char result[VELORA_PDF_PATH_SIZE];
    char factor[64];
    // %f prints six decimals, so 0.5 is passed as "0.500000".
    snprintf(factor, sizeof factor, "%f", static_cast<double>(scale_val));
    return run_pdfscale(filename, "-s", factor, result, "DEBUG: Output scale pdf file is incorrect.\n");
}

char *get_resize_pdf(const char *filename, int width, int height)
{
    static char result[VELORA_PDF_PATH_SIZE];
    // For example 595 by 842 becomes the single argument "custom pts 595 842".
    std::string size = "custom pts " + std::to_string(width) + " " + std::to_string(height);
    return run_pdfscale(filename, "-r", size, result, "DEBUG: Output resize pdf file is incorrect.\n");
}

int use_cropbox_pdf(char *filename)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!velora_has_content(filename)) {
        fputs("DEBUG: Input pdf file is incorrect.\n", stderr);
        return -1;
    }
    if (!velora_new_temp(result, sizeof result, "DEBUG: Unable to create tmpfile.\n"))
        return -1;
    // UseCropBox makes gs take each page's crop box as its media, and AutoRotatePages=/None keeps
    // the pages' orientation. The input document follows -f.
    int verdict = velora_run_gs({"-q", "-dNOPAUSE", "-dBATCH", "-o", velora_gs_output_name(result),
                                 "-dAutoRotatePages=/None", "-dUseCropBox", "-sDEVICE=pdfwrite", "-f",
                                 filename});
    if (verdict != 0 || !velora_has_content(result)) {
        fputs("DEBUG: Output cropbox pdf file is incorrect.\n", stderr);
        unlink(result);
        return -1;
    }
    // filename receives a copy of the path, so later calls that reuse the static buffer do not
    // change it.
    velora_set_path(filename, result);
    return 0;
}
