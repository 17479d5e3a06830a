/* Helpers shared by the page-layout operations: temporary outputs and the
 * three outside tools. Internal to the pdf unit. */
#ifndef VELORA_PDF_TOOLS_H
#define VELORA_PDF_TOOLS_H

#include <string>
#include <vector>

/* Creates a registered temporary file, puts its path in `path` (size bytes)
 * and closes it. Logs `failure` and returns false when it cannot. */
bool velora_new_temp(char *path, int size, const char *failure);

/* As velora_new_temp, keeping the descriptor open; -1 on failure. */
int velora_new_temp_fd(char *path, int size, const char *failure);

/* True when the file exists with at least one byte. */
bool velora_has_content(const char *path);

/* Runs Ghostscript with these arguments (after argv[0]); 0 on a clean exit. */
int velora_run_gs(const std::vector<std::string> &args);

/* Runs the scaling script through bash with these arguments; the result is
 * the script's exit verdict. */
int velora_run_pdfscale(const std::vector<std::string> &args);

/* Runs pdftopdf as a CUPS filter (argv[0], job, user, title, copies, options,
 * input) with its standard output on `out_fd`; 0 on a clean exit. */
int velora_run_pdftopdf(const char *argv0, const char *job, const char *user, const char *title,
                        const char *copies, const std::string &options, const char *input,
                        int out_fd);

/* Removes the first whole "Booklet=True" or bare "Booklet" option from a
 * CUPS option string (BookletBindEdge and the like stay). */
void velora_remove_booklet_option(std::string &options);

/* Ghostscript reads "%" in output names as a page-number format. */
std::string velora_gs_output_name(const char *path);

/* Copies `src` into the caller's path buffer of VELORA_PDF_PATH_SIZE bytes. */
void velora_set_path(char *dest, const char *src);

#endif
