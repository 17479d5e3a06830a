/* kilda page entry: check the records, size the destination, convert and screen. */
#include <stdlib.h>

#include "cms_convert.h"
#include "cms_log.h"
#include "cms_request.h"
#include "cms_screen.h"
#include "gdi_color_lib.h"

namespace {

const unsigned kOriginLimit = 40819;

int check_records(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst)
{
    const int missing = cms_check_records(src, settings, dst);
    if (missing != 0)
        return missing;
    src->iStructVersion = CMS_STRUCT_VERSION_kilda;
    cms_log("cms: version:%ld\n", (long)CMS_STRUCT_VERSION_kilda);
    if (src->InputDataX > kOriginLimit || src->InputDataY > kOriginLimit) {
        cms_log("invalid InputDataX or Y!\n");
        return CMS_ERR_ORIGIN;
    }
    if (src->InputDataWidth % 8 != 0 || src->InputDataWidth == 0) {
        cms_log("cms: Illegal input inWidth!\n");
        return CMS_ERR_WIDTH;
    }
    cms_log("cms: Okay inWidth can divided by 8!\n");
    if (src->InputDataHeight == 0) {
        cms_log("cms: Illegal input inHeight!\n");
        return CMS_ERR_HEIGHT;
    }
    cms_log("cms: Okay inHeight more than 0!\n");
    if (src->InputDataLineByte == 0) {
        cms_log("cms: Illegal input InputDataLineByte is 0!\n");
        return CMS_ERR_LINEBYTE;
    }
    if (!cms_source_fits(src, 1)) {
        cms_log("cms: source smaller than its rows!\n");
        return CMS_ERR_SOURCE_SIZE;
    }
    int64_t needed;
    const int rc = cms_check_destination(src, settings, dst, 1, &needed);
    if (rc == CMS_ERR_NULL)
        cms_log("cms: A NULL ColorDstData for CMS!\n");
    return rc;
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
