/* Paper recognition and size limits of image-mode pages, and the job log. */
#include <stdlib.h>
#include "encoder_internal.h"
#include "rawdata2pcl.h"

extern "C" {

/* Pixels at 600 dpi; the first row within tolerance wins. */
const PAPERSIZE mapPaperSize[] = {
    {"Letter", 5100, 6600}, {"Legal", 5100, 8400}, {"Oficio", 5102, 8102},
    {"B4", 6071, 8598}, {"ISOB5", 4157, 5906}, {"A3", 7015, 9921},
    {"A4", 4960, 7015}, {"A5", 3496, 4960}, {"A6", 2480, 3507},
    {"Ledger", 6600, 10200}, {"Tabloid", 6616, 10208}, {"SuperTabloid", 6875, 10792},
    {"Hagaki", 2358, 3542}, {"SRA3", 7558, 10629}, {"Universal", 5100, 8500},
    {"Executive", 4350, 6300}, {"Folio", 5100, 7800}, {"Folio", 4958, 7792},
    {"Statement", 3300, 5100}, {"Env10", 2475, 5700}, {"Env9", 2324, 5324},
    {"EnvC5", 3827, 5409}, {"EnvDL", 2598, 5197}, {"Big8K", 6377, 9212},
    {"16K", 4370, 6141}, {"Big16K", 4606, 6378}, {"32K", 3071, 4370},
    {"Big32K", 3189, 4606}, {"B5", 4299, 6071}, {"B6", 2952, 4157},
    {"JISB6", 3024, 4300}, {"Postcard", 2362, 3496}, {"EnvMonarch", 2325, 1412},
    {"EnvC6", 2693, 3827}, {"ZL", 2835, 5433}, {"Yougata4", 2480, 5551},
    {"DoublePostcardRotated", 3496, 4724}, {"Younaga3", 2835, 5551},
    {"Nagagata3", 2899, 5551}, {"Yougata2", 2693, 3827}, {"A3Wide", 7200, 10800},
    {nullptr, 0, 0},
};

// Returns 0 only when name is null or empty, and then leaves name as it is; otherwise it always
// returns 1. The walk stops at the row with a null name, and the first row whose width and height
// are both within 50 pixels wins. For example, 4970 x 7000 matches A4 (4960, 7015), with
// differences of 10 and 15. Width is compared only with nWidth, so a page with its sides swapped
// matches only a row stored that way round. With no match, mixed replaces name with "Custom";
// without it, the caller's earlier name stays.
int GetPaperSize(const PAPERSIZE *table, int width, int height, char *name, int mixed)
{
    if (!name || !name[0])
        return 0;
    for (const PAPERSIZE *row = table; row->lpString; row++) {
        if (abs(row->nWidth - width) <= 50 && abs(row->nHeight - height) <= 50) {
            // Only the first 32 bytes of name are written, so the caller's buffer must hold at
            // least that many.
            kest_copy_text(name, 32, row->lpString);
            return 1;
        }
    }
    if (mixed)
        kest_copy_text(name, 32, "Custom");
    return 1;
}

// Limits apply only at 600 x 600 and 1200 x 1200. The 1200 limits are exactly twice the 600 ones
// (7408 * 2 = 14816, 10650 * 2 = 21300). Any other resolution pair, mixed ones included, always
// passes.
bool check_WidthAndHeight(int xres, int yres, int width, int height)
{
    bool ok = true;
    if (xres == 600 && yres == 600)
        ok = width <= 7408 && height <= 10650;
    else if (xres == 1200 && yres == 1200)
        ok = width <= 14816 && height <= 21300;
    if (!ok)
        enc_log("DEBUG:*** Width=%d Height=%d  The Papersize Not Support\n", width, height);
    return ok;
}

// Logs the job settings of a page, one value per line. Each name is first copied into a fixed
// buffer by kest_log_safe, so the buffer size bounds how much of it reaches the log.
void log_page_jobinfo(LPDEVDATA pdev)
{
    const TJobInfo &j = pdev->jobinfo;
    /* Names come from the job and the queue: keep them on one log line each. */
    char size[32], type[32], source[32], firsttype[32], firstsource[32];
    char host[256], user[256], doc[512];
    kest_log_safe(j.papersize, size, sizeof size);
    kest_log_safe(j.papertype, type, sizeof type);
    kest_log_safe(j.source, source, sizeof source);
    kest_log_safe(j.firsttype, firsttype, sizeof firsttype);
    kest_log_safe(j.firstsource, firstsource, sizeof firstsource);
    kest_log_safe(j.hostname, host, sizeof host);
    kest_log_safe(j.username, user, sizeof user);
    kest_log_safe(j.filename, doc, sizeof doc);
    enc_log("DEBUG: Duplex = %d\n", j.duplex);
    enc_log("DEBUG: Resolution = [ %d, %d ]\n", j.xres, j.yres);
    enc_log("DEBUG: collate = %d\n", j.collate);
    enc_log("DEBUG: Colormode = %d\n", j.color);
    enc_log("DEBUG: NumCopies = %d\n", j.copies);
    enc_log("DEBUG: Orientation = %d\n", j.orient);
    enc_log("DEBUG: PageSize = [ %s ]\n", size);
    enc_log("DEBUG: PaperType = %s\n", type);
    enc_log("DEBUG: Source = %s\n", source);
    enc_log("DEBUG: coverprint = %d\n", j.coverprint);
    enc_log("DEBUG: FistType = %s\n", firsttype);
    enc_log("DEBUG: FirstSource = %s\n", firstsource);
    enc_log("DEBUG: bookletreverse = %d\n", j.bookletreverse);
    enc_log("DEBUG: PaperWIdth = %d\n", j.width);
    enc_log("DEBUG: PaperLength= %d\n", j.height);
    enc_log("DEBUG: HostName = %s\n", host);
    enc_log("DEBUG: UserName = %s\n", user);
    enc_log("DEBUG: DocName= %s\n", doc);
    enc_log("DEBUG: FeedOrient= %d\n", j.feedorient);
}

}  // extern "C"
