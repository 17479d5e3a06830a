/* The two entry points a client binds by name. */
#include "cms_log.h"
#include "gdi_color_lib.h"

extern "C" int GetCMSDllVersion(int platform)
{
    switch (platform) {
    case CMS_PLATFORM_kilda: return GetCMSDllVersion_kilda();
    case CMS_PLATFORM_jotta: return GetCMSDllVersion_jotta();
    default: return 0;
    }
}

/* Returns 0 whatever the generation answered: callers see a refused page in
 * dst->cbSize and the untouched destination. */
extern "C" int GdiColormain(int platform, CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings,
                            CMS_CALIBRATIONS *calibrations, CMS_TRANSFER_DST *dst)
{
    switch (platform) {
    case CMS_PLATFORM_kilda:
        GdiColormain_kilda(src, settings, dst);
        break;
    case CMS_PLATFORM_jotta:
        GdiColormain_jotta(src, settings, calibrations, dst);
        break;
    default:
        cms_log("cms: unknown platform %d!\n", platform);
        break;
    }
    return 0;
}
