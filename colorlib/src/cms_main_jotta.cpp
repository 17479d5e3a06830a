/* jotta page entry: check the records, size the destination, convert and screen. */
#include <stdlib.h>
#include <time.h>

#include "cms_bands.h"
#include "cms_convert.h"
#include "cms_log.h"
#include "cms_request.h"
#include "cms_screen.h"
#include "gdi_color_lib.h"

namespace {

// This is jotta's limit for cms_check_geometry; kilda's entry uses its own value.
const unsigned kOriginLimit = 33638;

int check_pointers(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings, CMS_CALIBRATIONS *calibrations,
                   CMS_TRANSFER_DST *dst)
{
    const int rc = cms_check_records(src, settings, dst);
    if (rc != 0)
        return rc;
    // jotta also requires a calibration record with a halftone curve, which kilda's entry does not
    // take.
    if (!calibrations || !calibrations->HalfToneCurve) {
        cms_log("cms: A NULL halftone curve for CMS!\n");
        return CMS_ERR_NULL;
    }
    return 0;
}

int check_geometry(CMS_TRANSFER_SRC *src)
{
    // The source is stamped with jotta's struct version before its geometry is checked, so the
    // stamp stays even when the check fails.
    src->iStructVersion = CMS_STRUCT_VERSION_jotta;
    return cms_check_geometry(src, kOriginLimit);
}

/* Grey input takes CMSType 1 or 2, colour input the others up to 5. */
int check_colour_space(CMS_TRANSFER_SRC *src)
{
    if (src->InputColorSpaceMode > 1)
        return CMS_ERR_COLORSPACE;
    // A rejected grey request has both fields reset to 0, while a rejected colour request resets
    // only CMSType; each leaves the record changed on return.
    if (src->InputColorSpaceMode == 1 && src->CMSType != 1 && src->CMSType != 2) {
        src->InputColorSpaceMode = 0;
        src->CMSType = 0;
        return CMS_ERR_CMSTYPE;
    }
    if (src->InputColorSpaceMode == 0 && (src->CMSType == 1 || src->CMSType == 2)) {
        src->CMSType = 0;
        return CMS_ERR_CMSTYPE;
    }
    if (src->CMSType > 5) {
        cms_log("cms: Illegal input CMSType!\n");
        return CMS_ERR_CMSTYPE;
    }
    if (src->Cformat > 1) {
        cms_log("cms: Illegal input Cformat not RGB or BGR!\n");
        return CMS_ERR_CFORMAT;
    }
    if (src->ObjectType > 3 || src->ObjectType < 0) {
        cms_log("cms: Illegal input ObjectType!\n");
        return CMS_ERR_OBJECTTYPE;
    }
    if (src->InputDataLineByte == 0) {
        cms_log("cms: Illegal input InputDataLineByte is 0!\n");
        return CMS_ERR_LINEBYTE;
    }
    // Colour input is checked at 3 bytes per pixel and grey input at 1.
    if (!cms_source_fits(src, src->InputColorSpaceMode == 0 ? 3 : 1)) {
        cms_log("cms: source smaller than its rows!\n");
        return CMS_ERR_SOURCE_SIZE;
    }
    return 0;
}

// clock() counts processor time of the process, not wall time, so every logged duration is CPU
// time.
double seconds_since(clock_t start) { return (double)(clock() - start) / CLOCKS_PER_SEC; }

// This adapter has the band callback shape; context must be the CmsJottaPage that cms_jotta_begin
// prepared.
void convert_band(void *context, unsigned first_row, unsigned rows, uint8_t *const work[4], size_t stride)
{
    cms_jotta_rows((CmsJottaPage *)context, first_row, rows, work, stride);
}

} // namespace

extern "C" int GetCMSDllVersion_jotta(void) { return CMS_DLL_VERSION; }

extern "C" int GdiColormain_jotta(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings,
                                  CMS_CALIBRATIONS *calibrations, CMS_TRANSFER_DST *dst)
{
    const clock_t start = clock();
    cms_log("cms: Welcome to CMSjotta!\n");
    int rc = check_pointers(src, settings, calibrations, dst);
    if (rc == 0)
        rc = check_geometry(src);
    if (rc == 0)
        rc = check_colour_space(src);
    if (rc != 0)
        return rc;

    // CMSType 2 and 3 give one plane, the same rule cms_jotta_matrices applies, so the destination
    // is sized for exactly the planes that get screened.
    const unsigned planes = src->CMSType == 2 || src->CMSType == 3 ? 1 : 4;
    int64_t needed;
    rc = cms_check_destination(src, settings, dst, planes, &needed);
    // The sizes are logged before rc is tested, so a refused destination still reports how much it
    // needed.
    cms_log("cms: pDstcbSize is %d, pDstDataSize need %lld and pDstOutputDataLineByte is %d\n",
            (int)dst->cbSize, (long long)needed, (int)dst->OutputDataLineByte);
    if (rc == CMS_ERR_NULL)
        cms_log("cms: A NULL ColorDstData for CMS!\n");
    if (rc != 0)
        return rc;

    cms_prepare_destination(src, settings, dst);
    cms_log("cms: pDst OutputColorSpaceMode:%d\n", (int)dst->OutputColorSpaceMode);
    // This is tested after cms_prepare_destination, so the value checked is the one that call
    // leaves.
    if (dst->OutputColorSpaceMode > 3)
        return CMS_ERR_OUTCOLORSPACE;
    const size_t rw = cms_work_row_bytes(src->InputDataWidth);
    cms_log("cms: per channel linebyte:%d, inheight:%d, inwidth:%d\n", (int)rw,
            (int)src->InputDataHeight, (int)src->InputDataWidth);

    CmsJottaPage page;
    // cms_jotta_end runs on this failure too, so anything a partial begin set up is released.
    if (cms_jotta_begin(&page, src, settings, calibrations) != 0) {
        cms_jotta_end(&page);
        return CMS_ERR_SIZE;
    }
    CMS_DITHER_THRESH matrices[4];
    const int screened = cms_jotta_matrices(src, settings, dst, matrices);
    // seconds[0] starts as the time spent so far; the array goes to cms_convert_and_screen, and
    // both entries are logged as the conversion and screening times.
    double seconds[2] = {seconds_since(start), 0.0};
    rc = cms_convert_and_screen(src, dst, matrices, screened, convert_band, &page, seconds);
    cms_jotta_end(&page);
    // Any failure of the band pass is reported as CMS_ERR_SIZE, and only after the page state has
    // been released.
    if (rc != 0)
        return CMS_ERR_SIZE;
    cms_log("GDI_sRGB2CMYK_jotta complete!\n");
    cms_log("cms: scsc use %f\n", seconds[0]);
    cms_log("cms: GDI_ht_jotta complete!\n");
    cms_log("cms: ht use %f\n", seconds[1]);
    cms_log("cms: all use %f\n", seconds_since(start));
    return 0;
}
