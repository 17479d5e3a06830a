/* From the print settings to the encoder's device record: the job-wide
 * fields once, and the paper of each page. */
#ifndef KEST_JOB_SETUP_H
#define KEST_JOB_SETUP_H

#include "encoder_calls.h"
#include "velora_print_render.h"

/* Page-size choice of a paper-size code; NULL for codes outside the list. */
const char *velora_paper_choice(int code);

/* True when the settings ask for an RGB raster (colour or two-colour). */
bool print_in_colour(const Velora_PrintSetting *s);

/* Fills the job info and family flags of `dev` (zeroed by the caller) for a
 * document of `pages` pages. */
void setup_job_info(const Velora_PrintSetting *s, const encoder_calls *enc, int pages,
                    const char *doc_name, LPDEVDATA dev);

/* Sets size, orientation, paper name and tray of the page about to begin;
 * width and height are the page's pixels at the job's resolution. */
void setup_page_info(const Velora_PrintSetting *s, const encoder_calls *enc, int page_index,
                     int width, int height, LPDEVDATA dev);

#endif
