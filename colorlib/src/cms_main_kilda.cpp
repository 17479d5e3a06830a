/* kilda page entry: check the records, size the destination, convert and screen. */
#include <stdlib.h>

#include "cms_bands.h"
#include "cms_convert.h"
#include "cms_debug_dump.h"
#include "cms_log.h"
#include "cms_request.h"
#include "cms_screen.h"
#include "gdi_color_lib.h"

namespace {

// This is kilda's limit for cms_check_geometry.
const unsigned kOriginLimit = 40819;

int check_records(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst)
{
    const int missing = cms_check_records(src, settings, dst);
    if (missing != 0)
        return missing;
    // The version is stamped only after the records are known to exist.
    src->iStructVersion = CMS_STRUCT_VERSION_kilda;
    cms_log("cms: version:%ld\n", (long)CMS_STRUCT_VERSION_kilda);
    const int bad = cms_check_geometry(src, kOriginLimit);
    if (bad != 0)
        return bad;
    if (src->InputDataLineByte == 0) {
        cms_log("cms: Illegal input InputDataLineByte is 0!\n");
        return CMS_ERR_LINEBYTE;
    }
    // kilda's source is checked at 1 byte per pixel.
    if (!cms_source_fits(src, 1)) {
        cms_log("cms: source smaller than its rows!\n");
        return CMS_ERR_SOURCE_SIZE;
    }
    int64_t needed;
    // The destination is sized for a single plane; needed is computed but not used here.
    const int rc = cms_check_destination(src, settings, dst, 1, &needed);
    if (rc == CMS_ERR_NULL)
        cms_log("cms: A NULL ColorDstData for CMS!\n");
    return rc;
}

/* The whole page in one work plane, which the debug dump shows. */
int convert_page(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst)
{
    // The whole page is held in one plane of cms_work_row_bytes per row. GDI_ht_kilda takes it and
    // frees it, and the results of both steps are ignored, so this returns 0 whenever the
    // allocation succeeds.
    uint8_t *work = (uint8_t *)malloc(cms_work_row_bytes(src->InputDataWidth) * src->InputDataHeight);
    if (!work) {
        cms_log("cms: failed to malloc memory1!\n");
        return CMS_ERR_SIZE;
    }
    GDI_sRGB2CMYK_kilda(src, settings, work, dst);
    cms_log("GDI_sRGB2CMYK_kilda complete!\n");
    GDI_ht_kilda(src, settings, work, dst);
    cms_log("cms: GDI_ht_kilda complete!\n");
    return 0;
}

// Band context: the source plus a 256-entry ink table that cms_kilda_ink builds once per page and
// every band shares.
struct KildaBand {
    const CMS_TRANSFER_SRC *src;
    uint8_t ink[256];
};

// Only work[0] is used because kilda converts into a single plane.
void convert_band(void *context, unsigned first_row, unsigned rows, uint8_t *const work[4], size_t stride)
{
    const KildaBand *band = (const KildaBand *)context;
    cms_kilda_rows(band->src, band->ink, first_row, rows, work[0], stride);
}

/* The same steps and messages a band of rows at a time. */
int convert_bands(const CMS_TRANSFER_SRC *src, const CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst)
{
    KildaBand band;
    band.src = src;
    cms_kilda_ink(src, settings, band.ink);
    CMS_DITHER_THRESH matrix;
    cms_kilda_matrix(settings, dst, &matrix);
    /* Where the ink table allows, the grey rows are screened as they are. */
    CMS_SCREEN screen;
    // When init sets screen.grey, the source rows are screened straight from ColorSrcData over the
    // full height, skipping conversion and band buffers; otherwise the bands convert first.
    int rc = cms_screen_init_grey(&screen, &matrix, src->InputDataWidth, band.ink);
    if (rc == 0 && screen.grey)
        cms_screen_rows(&screen, src->ColorSrcData, src->InputDataLineByte, src, dst, 0, src->InputDataHeight,
                        dst->ColorDstData);
    else if (rc == 0)
        rc = cms_convert_and_screen(src, dst, &matrix, 1, convert_band, &band, nullptr);
    // Released on every path, including a failed init.
    cms_screen_release(&screen);
    if (rc != 0) {
        cms_log("cms: failed to malloc memory1!\n");
        return CMS_ERR_SIZE;
    }
    // The messages repeat convert_page's, so the log reads the same whichever path ran.
    cms_log("GDI_sRGB2CMYK_kilda complete!\n");
    if (settings->BitMode == 3)
        cms_log("cms: 8bit output!\n");
    cms_log("cms: GDI_ht_kilda complete!\n");
    return 0;
}

} // namespace

extern "C" int GetCMSDllVersion_kilda(void) { return CMS_DLL_VERSION; }

extern "C" int GdiColormain_kilda(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst)
{
    cms_log("cms: Welcome to CMS!\n");
    const int rc = check_records(src, settings, dst);
    if (rc != 0)
        return rc;
    cms_prepare_destination(src, settings, dst);
    // The dump needs the whole page in one work plane, so a wanted dump selects convert_page;
    // otherwise the page is converted band by band.
    return cms_debug_dump_wanted() ? convert_page(src, settings, dst) : convert_bands(src, settings, dst);
}
