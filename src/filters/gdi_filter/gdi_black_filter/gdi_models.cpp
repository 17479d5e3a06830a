/* The host-based models of the product table by PPD model name: command
 * family, paper table and the series the command stream treats specially.
 * The PPD generator writes each model's family from this table too, so a
 * GDI model of the product table missing here fails the PPD build. */
#include "gdi_models.h"

#include <string.h>

namespace {

enum GdiSeries { series_plain, series_kilda, series_pbrisa, series_mcaddo };

struct GdiModel {
    const char *modelName;
    int platform;
    const PAPER_SIZE_INFO *paperTable;
    GdiSeries series;
};

/* pbrisa takes the 36-byte toner parameters, mcaddo the 40-byte ones. */
const GdiModel kModels[] = {
    {"Kest GJ200", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GJ210", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GJ220", PLATFORM_C, gPaperSizeArray_hadda, series_plain},
    {"Kest GJ230", PLATFORM_C, gPaperSizeArray_haddaMFP, series_plain},
    {"Kest GJ240", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, series_pbrisa},
    {"Kest GJ300", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, series_mcaddo},
    {"Kest GJ310", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GJ320", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GJ330", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GJ340", PLATFORM_M, gPaperSizeArray_VLdorsk_VLMeskil, series_plain},
    {"Kest GK300", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, series_kilda},
    {"Kest GK310", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, series_kilda},
    {"Kest GK320", PLATFORM_Z, gPaperSizeArray_VLbrisa_VLMcaddo, series_kilda},
};

const GdiModel *find_model(const char *name)
{
    if (!name)
        return nullptr;
    for (const GdiModel &m : kModels)
        if (strcmp(m.modelName, name) == 0)
            return &m;
    return nullptr;
}

bool in_series(const char *name, GdiSeries series)
{
    const GdiModel *m = find_model(name);
    return m && m->series == series;
}

} // namespace

extern "C" const PAPER_SIZE_INFO *GetPaperSizeArray(const char *pPPDFile, int *pPlatform)
{
    const GdiModel *m = find_model(pPPDFile);
    if (pPlatform)
        *pPlatform = m ? m->platform : 0;
    return m ? m->paperTable : nullptr;
}

extern "C" const char *gdi_platform_name(int platform)
{
    switch (platform) {
    case PLATFORM_C: return "PLATFORM_C";
    case PLATFORM_Z: return "PLATFORM_Z";
    case PLATFORM_M: return "PLATFORM_M";
    default: return nullptr;
    }
}

extern "C" int is_kilda_series(const char *pPPDFile) { return in_series(pPPDFile, series_kilda); }
extern "C" int is_pbrisa_series(const char *pPPDFile) { return in_series(pPPDFile, series_pbrisa); }
extern "C" int is_mcaddo_series(const char *pPPDFile) { return in_series(pPPDFile, series_mcaddo); }
