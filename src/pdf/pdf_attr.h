/* Page geometry of a PDF document and the page-layout operations of a print
 * job (booklet, reverse order, output size, blank-page removal, manual duplex,
 * scaling, page ranges, filler pages). Every operation writes a new document
 * into a registered temporary file; nothing is rewritten in place.
 *
 * Results that are paths point into a static 512-byte buffer of the operation
 * (overwritten by its next call). Operations that "replace the path" write the
 * new path into the caller's buffer, which must hold VELORA_PDF_PATH_SIZE bytes.
 * Not reentrant. */
#ifndef VELORA_PDF_ATTR_H
#define VELORA_PDF_ATTR_H

#include <stdbool.h>

#include "velora_pdf_engine.h" /* page_attributes: one page as shown */

#ifdef __cplusplus
extern "C" {
#endif

#define VELORA_PDF_PATH_SIZE 512


typedef struct pdf_attributes {
    int num_pages;
    page_attributes **page_attr_list; /* num_pages records, owned */
    bool is_mixed_size;
    int diff_count; /* runs of equally sized pages; 1 when not mixed */
    char input_filename[VELORA_PDF_PATH_SIZE];
} pdf_attributes;

/* Tool paths, set by init_pdf_attr. */
extern char g_pdfscale_path[VELORA_PDF_PATH_SIZE];
extern char g_gs_path[VELORA_PDF_PATH_SIZE];
extern char g_pdftopdf_path[VELORA_PDF_PATH_SIZE];

/* Attribute record. */
pdf_attributes *init_pdf_attr(const char *pdfscale_path, const char *gs_path);
int read_pdf_attr(pdf_attributes *pdf_attr, const char *path);
int update_pdf_attr_filename(pdf_attributes *pdf_attr, const char *path);
void release_pdf_attr(pdf_attributes *pdf_attr);
bool is_legal_pdf_attributes(const pdf_attributes *pdf_attr);
int get_pdf_pages(const pdf_attributes *pdf_attr);
bool is_mixed_size_pdf(const pdf_attributes *pdf_attr);
page_attributes *get_page_attr(const pdf_attributes *pdf_attr, int index);
/* True when page `index` (0-based, > 0) differs in size from the one before. */
bool is_diff_page(const pdf_attributes *pdf_attr, int index);

/* Primitives. */
int split_pdf(int start_page, int end_page, const char *input_file, char *output_file,
              int output_file_len);
int combine_pdf(const char *output_pdf, const char *const *input_pdfs, int input_pdfs_size);
int get_empty_pdf(int width, int height, char *empty_page_file, int empty_page_file_len);
char *get_scale_pdf(const char *filename, float scale_val);
char *get_resize_pdf(const char *filename, int width, int height);
/* Replaces the path by a copy whose pages use their crop box as media.
 * Returns 0, or -1 (path kept) when Ghostscript wrote nothing. */
int use_cropbox_pdf(char *filename);

/* pdftopdf operations; argv4 is the job's copies argument ("1" when NULL). */
char *get_pdf_without_booklet(const char *filename, const char *argv5, const char *argv4);
char *get_booklet_reverse_pdf(const char *filename, bool is_booklet, bool is_reverse,
                              const char *pagesize_val, bool *finished_reverse, const char *argv4,
                              int is_collate);
int set_output_pagesize(char *filename, const char *pagesize_val, const char *argv4);
int get_pdf_real_page(char *filename, const char *pagesize_val, const char *page_range_cmd,
                      const char *argv4);
int get_pdf_odd_even_page(const char *filename, const char *pagesize_val, const char *odd_even_cmd,
                          char *output_filename, const char *argv4);
char *get_manual_duplex_pdf(char *filename, const char *pagesize_val, const char *argv4,
                            int pdf_num_pages, int collate);
int get_blank_page_range(const char *filename, char **page_range, int *page_range_len);
int delete_blank_page(char *filename, const char *argv4);
int call_system_pdftopdf(char *filename, char *argv[]);
char *add_empty_page_to_booklet(const pdf_attributes *pdf_attr);

/* An array of `strings_len` zeroed buffers of `string_len` bytes. */
int create_strings(char ***strings, int strings_len, int string_len);
void free_strings(char **strings, int strings_len);

#ifdef __cplusplus
}
#endif

#endif
