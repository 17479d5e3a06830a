/* The attribute record: page count and per-page geometry of a document. */
#include "pdf_attr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "velora_common.h"
#include "kest_paths.h"
#include "velora_pdf_engine.h"

// Tool paths shared by all records and operations: init_pdf_attr fills them, and each value stays
// until a later init call replaces it.
char g_pdfscale_path[VELORA_PDF_PATH_SIZE];
char g_gs_path[VELORA_PDF_PATH_SIZE];
char g_pdftopdf_path[VELORA_PDF_PATH_SIZE];

namespace {

// Frees the num_pages page records and their array, then zeroes the whole record, so the filename,
// count, mixed flag and run count are reset too; read_pdf_attr relies on this to start each read
// from an empty record.
void free_page_list(pdf_attributes *pdf_attr)
{
    if (pdf_attr->page_attr_list) {
        for (int i = 0; i < pdf_attr->num_pages; ++i)
            free(pdf_attr->page_attr_list[i]);
        free(pdf_attr->page_attr_list);
    }
    memset(pdf_attr, 0, sizeof *pdf_attr);
}

/* Same paper: equal sides, or equal once turned. */
bool same_size(const page_attributes *a, const page_attributes *b)
{
    // For example, 595 x 842 and 842 x 595 count as the same paper.
    return (a->width == b->width && a->height == b->height) ||
           (a->width == b->height && a->height == b->width);
}

} // namespace

// Returns a zeroed record, or null when allocation fails or any of the three tool paths fails
// is_access. A null or empty argument keeps the global's earlier value, and the pdftopdf path is
// rebuilt from KEST_PDFTOPDF on every call.
pdf_attributes *init_pdf_attr(const char *pdfscale_path, const char *gs_path)
{
    pdf_attributes *pdf_attr = static_cast<pdf_attributes *>(calloc(1, sizeof(pdf_attributes)));
    if (!pdf_attr) {
        fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
        return nullptr;
    }
    /* Callers may hand the current globals back in. */
    if (pdfscale_path && pdfscale_path[0] && pdfscale_path != g_pdfscale_path)
        snprintf(g_pdfscale_path, sizeof g_pdfscale_path, "%s", pdfscale_path);
    // As with the pdfscale path above, the pointer test skips copying a buffer onto itself, which
    // snprintf does not allow.
    if (gs_path && gs_path[0] && gs_path != g_gs_path)
        snprintf(g_gs_path, sizeof g_gs_path, "%s", gs_path);
    // A path that does not fit leaves the global empty.
    if (!kest_path(KEST_PDFTOPDF, g_pdftopdf_path, sizeof g_pdftopdf_path))
        g_pdftopdf_path[0] = '\0';
    if (!is_access(g_pdfscale_path) || !is_access(g_gs_path) || !is_access(g_pdftopdf_path)) {
        release_pdf_attr(pdf_attr);
        return nullptr;
    }
    return pdf_attr;
}

// Returns the page count or -1. Earlier pages are dropped first, so a failed read leaves a record
// that is_legal_pdf_attributes rejects; when the page count fails, the filename is already stored
// but no pages are.
int read_pdf_attr(pdf_attributes *pdf_attr, const char *path)
{
    if (!pdf_attr) {
        fputs("DEBUG: The memory of inputting param is not correct.\n", stderr);
        return -1;
    }
    free_page_list(pdf_attr);
    if (!path || !path[0])
        return -1;

    snprintf(pdf_attr->input_filename, sizeof pdf_attr->input_filename, "%s", path);
    int pages = VELORA_GetPDFPageCount(path);
    fprintf(stderr, "DEBUG: pdfium total pages: %d\n", pages);
    if (pages <= 0) {
        fputs("DEBUG: Illegal number of pages.\n", stderr);
        return -1;
    }

    pdf_attr->page_attr_list =
        static_cast<page_attributes **>(calloc(static_cast<size_t>(pages), sizeof(page_attributes *)));
    if (!pdf_attr->page_attr_list) {
        fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
        free_page_list(pdf_attr);
        return -1;
    }
    pdf_attr->num_pages = pages;
    for (int i = 0; i < pages; ++i) {
        pdf_attr->page_attr_list[i] = static_cast<page_attributes *>(calloc(1, sizeof(page_attributes)));
        if (!pdf_attr->page_attr_list[i]) {
            fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
            free_page_list(pdf_attr);
            return -1;
        }
    }
    // Fills the sizes of the records allocated above; its result is not checked.
    VELORA_GetPDFWidthHeight(path, pdf_attr->page_attr_list);

    // Runs of equally sized pages: one, plus one for each page whose size differs from the page
    // before; sizes A, A, B, A give 1 + 0 + 1 + 1 = 3.
    int runs = 1;
    for (int i = 1; i < pages; ++i)
        runs += is_diff_page(pdf_attr, i);
    pdf_attr->diff_count = runs;
    if (runs != 1) {
        pdf_attr->is_mixed_size = true;
        fprintf(stderr, "DEBUG: Diff count: %d\n", runs);
    }
    fprintf(stderr, "DEBUG: File %s total page %d\n", path, pages);
    return pages;
}

// Only the filename changes and the page records are kept, which suits a new file holding the same
// pages.
int update_pdf_attr_filename(pdf_attributes *pdf_attr, const char *path)
{
    if (!pdf_attr || !path || !path[0])
        return -1;
    snprintf(pdf_attr->input_filename, sizeof pdf_attr->input_filename, "%s", path);
    fprintf(stderr,
            "DEBUG: PDF page info has not changed, only need to update the input pdf file name: %s.\n",
            path);
    return 0;
}

void release_pdf_attr(pdf_attributes *pdf_attr)
{
    if (!pdf_attr)
        return;
    free_page_list(pdf_attr);
    free(pdf_attr);
}

// Checks, in order, null, filename, page list and page count, and logs only the first fault found.
bool is_legal_pdf_attributes(const pdf_attributes *pdf_attr)
{
    const char *fault = nullptr;
    if (!pdf_attr)
        fault = "DEBUG: Illegal pdf_attributes(null)\n";
    else if (!pdf_attr->input_filename[0])
        fault = "DEBUG: Illegal pdf_attributes(input_filename).\n";
    else if (!pdf_attr->page_attr_list)
        fault = "DEBUG: Illegal pdf_attributes(page_attr_list)\n";
    else if (pdf_attr->num_pages <= 0)
        fault = "DEBUG: Illegal pdf_attributes(num_pages)\n";
    if (fault)
        fputs(fault, stderr);
    return !fault;
}

int get_pdf_pages(const pdf_attributes *pdf_attr)
{
    return is_legal_pdf_attributes(pdf_attr) ? pdf_attr->num_pages : 0;
}

bool is_mixed_size_pdf(const pdf_attributes *pdf_attr)
{
    return is_legal_pdf_attributes(pdf_attr) && pdf_attr->is_mixed_size;
}

page_attributes *get_page_attr(const pdf_attributes *pdf_attr, int index)
{
    if (!pdf_attr || !pdf_attr->page_attr_list || index < 0 || index >= pdf_attr->num_pages)
        return nullptr;
    return pdf_attr->page_attr_list[index];
}

// False for index 0 or an index out of range, as one of the two pages is then null.
bool is_diff_page(const pdf_attributes *pdf_attr, int index)
{
    const page_attributes *page = get_page_attr(pdf_attr, index);
    const page_attributes *before = get_page_attr(pdf_attr, index - 1);
    return page && before && !same_size(page, before);
}

// On success the array goes to *strings; on any failure *strings is left as it was and the buffers
// allocated so far are freed.
int create_strings(char ***strings, int strings_len, int string_len)
{
    if (!strings || strings_len <= 0 || string_len <= 0) {
        fputs("DEBUG: Input param is incorrect.\n", stderr);
        return -1;
    }
    char **list = static_cast<char **>(calloc(static_cast<size_t>(strings_len), sizeof(char *)));
    if (!list)
        return -1;
    fprintf(stderr, "DEBUG: Strings(%p) malloc success.\n", static_cast<void *>(list));
    for (int i = 0; i < strings_len; ++i) {
        list[i] = static_cast<char *>(calloc(static_cast<size_t>(string_len), 1));
        if (!list[i]) {
            // Only the i buffers allocated before this one exist, so only those are freed.
            free_strings(list, i);
            return -1;
        }
        fprintf(stderr, "DEBUG: Strings[%d](%p) malloc success.\n", i, static_cast<void *>(list[i]));
    }
    *strings = list;
    return 0;
}

// strings_len must match the count given to create_strings; null entries are passed to free, which
// ignores them.
void free_strings(char **strings, int strings_len)
{
    if (!strings) {
        fputs("DEBUG: Input param is incorrect, unable to free.\n", stderr);
        return;
    }
    for (int i = 0; i < strings_len; ++i) {
        fprintf(stderr, "DEBUG: Strings[%d](%p) free success.\n", i, static_cast<void *>(strings[i]));
        free(strings[i]);
    }
    fprintf(stderr, "DEBUG: Strings(%p) free success.\n", static_cast<void *>(strings));
    free(strings);
}
