/* MuPDF contexts for the engine and its log lines.
 *
 * One base context, made with locks, is the parent of every context we use:
 * each document and each page raster gets its own clone, so that work on
 * different documents (or on a page raster while its document loads the next
 * page) can run on different threads while fonts and caches stay shared. */
#ifndef KEST_ENGINE_CONTEXT_H
#define KEST_ENGINE_CONTEXT_H

#include <mupdf/fitz.h>

/* A new context cloned from the base one (made on first use), with our log
 * callbacks; NULL when memory runs out. Drop it with fz_drop_context. */
fz_context *kest_context_new(void);

/* Releases the base context; the next kest_context_new makes a new one.
 * Contexts already cloned stay valid. */
void kest_context_release_base(void);

/* Writes one "DEBUG: " line to stderr. Control characters in the formatted
 * text (paths, messages from the document) are shown as '?', so that nothing
 * a document or a file name carries can start a log line of its own. */
void kest_log(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
