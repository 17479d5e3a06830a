/* gdifilter's temporary files: the copy of a job read from standard input,
 * the collate cache and the two manual-duplex caches. Every one of them is
 * removed by RemoveJobFiles, on every way out of the filter. */
#ifndef GDI_JOB_FILES_H
#define GDI_JOB_FILES_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    JOB_FILE_INPUT = 0,   /* the PDF copied from standard input */
    JOB_FILE_COLLATE,     /* gCollateFile */
    JOB_FILE_ODD,         /* gManualDuplexOddFile */
    JOB_FILE_EVEN,        /* gManualDuplexEvenFile */
    JOB_FILE_COUNT
} JobFileKind;

/* Copies standard input into a new temporary file; its name goes to `path`.
 * Returns 1, or 0 after removing what was made. */
int CopyStdinToTempFile(char *path, size_t size);

/* Creates the cache file of `kind` (not the input) and stores its descriptor
 * in the matching stream global. Returns 1, or 0 with nothing left behind. */
int CreateCacheFile(JobFileKind kind);

/* Name of a job file ("" when it does not exist). */
const char *JobFileName(JobFileKind kind);

/* Writes the whole cache file `times` times to the device (not cached
 * again), in blocks of `block` bytes. Returns 1, or 0 when a write fails. */
int ReplayCacheFile(JobFileKind kind, int times, size_t block);

/* Writes the cached even pages 2 .. lastPage to the device, last page
 * first; each page's bytes are found through gEvenNumberCacheSize. */
int ReplayEvenPagesDescending(int lastPage);

/* Closes and removes one job file, or all of them. */
void RemoveJobFile(JobFileKind kind);
void RemoveJobFiles(void);

#ifdef __cplusplus
}
#endif

#endif
