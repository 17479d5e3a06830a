/* Creation and release of the image-mode device record. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <cups/cups.h>
#include "kest_text.h"
#include "imagemode.h"

namespace {

const int kAttempts = 10;

/* Allocation retried ten times, a second apart. */
void *alloc_retry(size_t bytes, bool zeroed, bool logErrno)
{
    // Each failed attempt, including the last, is followed by a one-second sleep, so a total
    // failure costs about ten seconds before null is returned.
    for (int attempt = 0; attempt < kAttempts; attempt++) {
        if (void *p = zeroed ? calloc(1, bytes) : malloc(bytes))
            return p;
        if (logErrno)
            fprintf(stderr, "DEBUG ::  Failed to request memory with error %d.\n", errno);
        sleep(1);
    }
    return nullptr;
}

/* A fill the compiler may not drop although the memory is freed right after. */
void fill_for_sure(void *p, int byte, size_t len)
{
    memset(p, byte, len);
    // The empty asm with a memory clobber makes the compiler assume that the filled bytes may be
    // read, so the memset before free is kept.
    __asm__ __volatile__("" : : "r"(p) : "memory");
}

void wipe_and_free(unsigned char *p, size_t len)
{
    if (!p)
        return;
    // Two passes write 0x01 and then 0x00 over len bytes. len must be the recorded buffer length,
    // which the callers take from pImgBufLen and cacheBufferLen.
    fill_for_sure(p, 0x01, len);
    fill_for_sure(p, 0x00, len);
    free(p);
}

void copy_or(char *dst, size_t size, const char *value, const char *fallback)
{
    // A null or empty value takes the fallback, and the result is cut to the field size.
    snprintf(dst, size, "%s", value && value[0] ? value : fallback);
}

/* "SameAs", or a prefix of it such as an empty text, means: as the body. */
bool is_same_as(const char *value)
{
    // This compares only strlen(value) bytes, so "Same" matches while "SameAsBody" does not.
    return strncmp(value, "SameAs", strlen(value)) == 0;
}

void set_first_sheet(TJobInfo &job, bool is_first_print, bool is_cover_print, const char *firstslot,
                     const char *coverslot, const char *firstmediatype, const char *covermediatype)
{
    // When both flags are set, the cover values written second replace the first-page values.
    if (is_first_print) {
        copy_or(job.firsttype, sizeof job.firsttype, firstmediatype, "SameAs");
        copy_or(job.firstsource, sizeof job.firstsource, firstslot, "SameAs");
    }
    if (is_cover_print) {
        copy_or(job.firsttype, sizeof job.firsttype, covermediatype, "SameAs");
        copy_or(job.firstsource, sizeof job.firstsource, coverslot, "SameAs");
    }
    char type[32], slot[32];
    kest_log_safe(job.firsttype, type, sizeof type);
    kest_log_safe(job.firstsource, slot, sizeof slot);
    fprintf(stderr, "DEBUG: First/Cover mediatype: %s\nFirst/Cover inputslot: %s\n", type, slot);
    // This reads job.coverprint and the body source and type, so it must run after those are set
    // in init_image_mode_dev_data.
    if (!job.coverprint) {
        memcpy(job.firstsource, job.source, sizeof job.source);
        memcpy(job.firsttype, job.papertype, sizeof job.papertype);
        return;
    }
    if (is_same_as(job.firstsource))
        memcpy(job.firstsource, job.source, sizeof job.source);
    if (is_same_as(job.firsttype))
        memcpy(job.firsttype, job.papertype, sizeof job.papertype);
}

/* Option values are outside text: logged on one line each. */
void log_sheets(const TJobInfo &job)
{
    char size[32], type[32], first_type[32], source[32], first_source[32];
    kest_log_safe(job.papersize, size, sizeof size);
    kest_log_safe(job.papertype, type, sizeof type);
    kest_log_safe(job.firsttype, first_type, sizeof first_type);
    kest_log_safe(job.source, source, sizeof source);
    kest_log_safe(job.firstsource, first_source, sizeof first_source);
    fprintf(stderr, "DEBUG : Imagemode pagesize: %s\n", size);
    fprintf(stderr, "DEBUG : Imagemode first\\cover mediatype: %s\n", first_type);
    fprintf(stderr, "DEBUG : Imagemode mediatype: %s\n", type);
    fprintf(stderr, "DEBUG : Imagemode first\\cover inputslot: %s\n", first_source);
    fprintf(stderr, "DEBUG : Imagemode inputslot: %s\n", source);
}

/* The record holds copies in one byte: more than 255 print 255, not a wrapped count. */
unsigned char copies_field(int copies)
{
    // For example, 300 copies give 255 and -3 gives 0.
    return (unsigned char)(copies < 0 ? 0 : copies > 255 ? 255 : copies);
}

/* Collated copies are made by replaying a recording of the first copy; when
 * no file can be had for it, the device makes the copies instead. */
void open_collate_file(LPDEVDATA pdev, int job_copies)
{
    // This reads collate and copies, so it must run after init_image_mode_dev_data has set them.
    TJobInfo &job = pdev->jobinfo;
    pdev->collateFile = 0;
    if (!job.collate || job.copies <= 1)
        return;
    int fd = cupsTempFd(pdev->collateTempFile, sizeof pdev->collateTempFile);
    // Descriptor 0 is taken as failure because a collateFile of 0 means that there is no file; it
    // is closed before falling back.
    if (fd > 0) {
        pdev->collateFile = fd;
        return;
    }
    if (fd == 0)
        close(fd);
    fprintf(stderr, "ERROR: Unable to create the collate file, the printer makes the copies.\n");
    // On failure, collation is turned off and the device count is rebuilt from job_copies, so the
    // copies are made by the printer.
    pdev->collateTempFile[0] = '\0';
    job.collate = 0;
    job.copies = copies_field(job_copies);
}

}  // namespace

extern "C" {

LPDEVDATA init_image_mode_dev_data(
    const char *pagesize, const char *mediatype, const char *inputslot,
    bool is_first_print, bool is_cover_print,
    const char *firstslot, const char *coverslot,
    const char *firstmediatype, const char *covermediatype,
    int image_mode_res_x, int image_mode_res_y, int image_mode_bit,
    int duplex, bool is_cups_manual_copies, int collate, int colormodel,
    bool is_longedgefeed, int longedgefeed_type, bool is_bookletreverse,
    int job_pages, int job_id, int job_copies,
    const char *job_user, const char *filename, int wr,
    bool is_norva_printer, bool is_mirra_printer, bool is_elki_printer,
    bool is_fenno_printer, bool is_garu_printer, bool is_hesta_printer)
{
    (void)is_fenno_printer;
    // The record is zeroed, so any field not set below starts at 0.
    LPDEVDATA pdev = (LPDEVDATA)alloc_retry(sizeof(_tag_PDEVDATA), true, false);
    if (!pdev)
        return nullptr;
    // Colour model 2 gets one byte per pixel and every other model gets three. The buffer is sized
    // for the largest image-mode page.
    size_t pixelBytes = colormodel == 2 ? 1 : 3;
    size_t imageLen = (size_t)IMAGE_MODE_MAX_WIDTH * IMAGE_MODE_MAX_HEIGHT * pixelBytes;
    pdev->pImgBuf = (unsigned char *)alloc_retry(imageLen, false, true);
    // The cache is only requested when the image buffer exists, so a single check covers both;
    // free on a null image buffer does nothing.
    pdev->cacheBuffer = pdev->pImgBuf ? (unsigned char *)alloc_retry(PCLXL_CACHE_SIZE, false, true) : nullptr;
    if (!pdev->cacheBuffer) {
        free(pdev->pImgBuf);
        free(pdev);
        return nullptr;
    }
    pdev->pImgBufLen = (int)imageLen;
    pdev->cacheBufferLen = PCLXL_CACHE_SIZE;
    pdev->cachesize = 0;

    pdev->toalpages = job_pages;
    TJobInfo &job = pdev->jobinfo;
    job.coverprint = is_first_print || is_cover_print;
    job.jobId = job_id;
    fprintf(stderr, "DEBUG : First\\Cover print is %d, total pages is %d ! \n", job.coverprint, job_pages);

    copy_or(job.papersize, sizeof job.papersize, pagesize, "Custom");
    copy_or(job.papertype, sizeof job.papertype, mediatype, "Plain");
    copy_or(job.source, sizeof job.source, inputslot, "Default");
    set_first_sheet(job, is_first_print, is_cover_print, firstslot, coverslot, firstmediatype,
                    covermediatype);
    log_sheets(job);

    // Any nonzero value among the three makes all three be taken as given; only when all are zero
    // do the 600 by 600 defaults with 0 bits apply.
    bool customRes = image_mode_res_x || image_mode_res_y || image_mode_bit;
    job.xres = customRes ? image_mode_res_x : 600;
    job.yres = customRes ? image_mode_res_y : 600;
    job.bits = customRes ? image_mode_bit : 0;
    job.density = 0;

    job.duplex = (unsigned char)duplex;
    // Mirra printers never collate, whatever was asked.
    job.collate = is_mirra_printer ? 0 : (unsigned char)collate;
    // Collated copies keep their count: each page ends with one copy and the
    // recorded document is replayed for the others.
    job.copies = copies_field(is_cups_manual_copies ? 1 : job_copies);

    job.color = (unsigned char)(colormodel < 0 ? 0 : colormodel);
    // A nonzero wr replaces every colour model except 2. For example, wr 1 with colour model 0
    // gives colour 3.
    if (job.color != 2 && wr > 0)
        job.color = (unsigned char)(wr + 2);
    job.compress_mode = 0;
    fprintf(stderr, "ImageMode: wr: %d, color: %d compress mode: %d\n", wr, job.color, job.compress_mode);

    snprintf(job.filename, sizeof job.filename, "%s", filename ? filename : "");
    snprintf(job.username, sizeof job.username, "%s", job_user ? job_user : "");
    if (gethostname(job.hostname, sizeof job.hostname) != 0)
        job.hostname[0] = '\0';
    // gethostname need not terminate a truncated name, so the last byte is forced to NUL.
    job.hostname[sizeof job.hostname - 1] = '\0';
    job.width = 0;
    job.height = 0;
    pdev->isMirraPrinter = is_mirra_printer;
    pdev->isNORVAPrinter = is_norva_printer;
    pdev->isElki = is_elki_printer;
    pdev->isGaru = is_garu_printer;
    pdev->ishesta = is_hesta_printer;
    pdev->isNeedXor = false;
    pdev->page = 0;
    job.bookletreverse = is_bookletreverse;
    // The feed orientation is the supported long-edge type only when long-edge feed is requested;
    // otherwise it is 0.
    job.feedorient = (unsigned char)(is_longedgefeed ? longedgefeed_type : 0);

    // This must follow the collate and copies setup, which it may undo.
    open_collate_file(pdev, job_copies);
    pdev->savetocollate = false;
    log_page_jobinfo(pdev);
    return pdev;
}

// A null record is ignored. Both buffers are wiped over their recorded lengths before the record
// itself is freed.
void free_image_mode_dev_data(LPDEVDATA pdev)
{
    if (!pdev)
        return;
    wipe_and_free(pdev->pImgBuf, (size_t)pdev->pImgBufLen);
    wipe_and_free(pdev->cacheBuffer, (size_t)pdev->cacheBufferLen);
    free(pdev);
}

}  // extern "C"
