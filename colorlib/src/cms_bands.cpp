/* Band-wise conversion and screening of a page. */
#include "cms_bands.h"

#include <stdlib.h>
#include <time.h>

#include "cms_request.h"

namespace {

/* Bytes of work planes a band aims at: within a second-level cache. */
const size_t kBandBytes = 256 * 1024;

// clock() counts processor time, so these are processor seconds rather than wall-clock seconds.
double seconds_between(clock_t from, clock_t to) { return (double)(to - from) / CLOCKS_PER_SEC; }

} // namespace

int cms_convert_and_screen(const CMS_TRANSFER_SRC *src, const CMS_TRANSFER_DST *dst,
                           const CMS_DITHER_THRESH *matrices, int planes, cms_band_convert convert,
                           void *context, double *seconds)
{
    // All four start zeroed, because the release loop at the end runs over each entry, including
    // planes at or above `planes`.
    CMS_SCREEN screens[4] = {};
    bool screening = false;
    int rc = 0;
    // Initialisation stops at the first plane that fails, and rc keeps that failure.
    for (int p = 0; p < planes && rc == 0; ++p) {
        rc = cms_screen_init(&screens[p], &matrices[p], src->InputDataWidth);
        // Screening happens if any one plane has a matrix.
        screening = screening || screens[p].bits != 0;
    }
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    // Example: with rw 4960 and 4 planes, 262144 / 19840 gives 13 rows a band.
    size_t band_rows = kBandBytes / (rw * planes);
    // A row wider than the budget still gets a band of one row.
    if (band_rows == 0)
        band_rows = 1;
    if (band_rows > src->InputDataHeight)
        band_rows = src->InputDataHeight;
    // The band is allocated only when initialisation succeeded and some plane screens. It holds
    // every plane's rows in one block.
    uint8_t *band = rc == 0 && screening ? (uint8_t *)malloc(band_rows * rw * planes) : nullptr;
    if (screening && !band)
        rc = -1;
    if (rc == 0 && screening) {
        uint8_t *work[4] = {band, nullptr, nullptr, nullptr};
        for (int p = 1; p < planes; ++p)
            work[p] = band + (size_t)p * band_rows * rw;
        // Destination planes follow each other, each spanning every page row.
        const size_t plane_bytes = (size_t)src->InputDataHeight * dst->OutputDataLineByte;
        for (unsigned first = 0; first < src->InputDataHeight; first += (unsigned)band_rows) {
            // The last band may be shorter: 30 rows in bands of 13 give 13, 13 and 4.
            const unsigned rows =
                (unsigned)(src->InputDataHeight - first < band_rows ? src->InputDataHeight - first : band_rows);
            // clock() is read only when timing was asked for.
            const clock_t start = seconds ? clock() : 0;
            convert(context, first, rows, work, rw);
            const clock_t converted = seconds ? clock() : 0;
            for (int p = 0; p < planes; ++p)
                cms_screen_rows(&screens[p], work[p], rw, src, dst, first, rows,
                                dst->ColorDstData + p * plane_bytes);
            if (seconds) {
                seconds[0] += seconds_between(start, converted);
                seconds[1] += seconds_between(converted, clock());
            }
        }
    }
    free(band);
    for (CMS_SCREEN &screen : screens)
        cms_screen_release(&screen);
    return rc;
}
