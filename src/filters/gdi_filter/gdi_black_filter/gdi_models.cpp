/* PPD model names of the host-based devices, by paper table and command
 * family, and the series the command stream treats specially. */
#include "common.h"

#include <string.h>

namespace {

const char *const kHaddaModels[] = {"Kest Velora G110", "Kest Velora G110w"};
const char *const kHaddaMfpModels[] = {"Kest Velora GM120 MFP", "Kest Velora GM120w MFP"};
/* The first two take the 36-byte toner parameters, the next two the 40-byte ones. */
const char *const kBrisaCaddoModels[] = {"Kest Velora VL210",     "Kest Velora VL210w",
                                         "Kest Velora VLM220 MFP", "Kest Velora VLM220w MFP",
                                         "Kest Velora VL230",     "Kest Velora VLM240 MFP"};
const char *const kDorskEskilModels[] = {
    "Kest Velora VD300",      "Kest Velora VD300w",      "Kest Velora VD302",
    "Kest Velora VD302w",     "Kest Velora VD305",       "Kest Velora VD305w",
    "Kest Velora VD306",      "Kest Velora VD306w",      "Kest Velora VD308",
    "Kest Velora VD308w",     "Kest Velora VD310",       "Kest Velora VD310w",
    "Kest Velora VD312",      "Kest Velora VD312w",      "Kest Velora VD315",
    "Kest Velora VD315w",     "Kest Velora VD318",       "Kest Velora VD318w",
    "Kest Velora VD320",      "Kest Velora VD320w",      "Kest Velora VD322",
    "Kest Velora VD322w",     "Kest Velora VDM300 MFP",  "Kest Velora VDM300w MFP",
    "Kest Velora VDM302 MFP", "Kest Velora VDM302w MFP", "Kest Velora VDM305 MFP",
    "Kest Velora VDM305w MFP", "Kest Velora VDM306 MFP", "Kest Velora VDM306w MFP",
    "Kest Velora VDM308 MFP", "Kest Velora VDM308w MFP", "Kest Velora VDM310 MFP",
    "Kest Velora VDM310w MFP", "Kest Velora VDM312 MFP", "Kest Velora VDM312w MFP",
    "Kest Velora VDM315 MFP", "Kest Velora VDM315w MFP", "Kest Velora VDM318 MFP",
    "Kest Velora VDM318w MFP", "Kest Velora VDM320 MFP", "Kest Velora VDM320w MFP",
    "Kest Velora VDM322 MFP", "Kest Velora VDM322w MFP"};
/* The kilda series, as the PPDs made from the product table name it; their
 * PPDs name the command family ("PlatForm"). */
const char *const kKildaModels[] = {"Kest GK300", "Kest GK310", "Kest GK320"};

template <size_t N> bool listed(const char *const (&list)[N], const char *name, size_t from = 0,
                                size_t to = N)
{
    if (!name)
        return false;
    for (size_t i = from; i < to && i < N; i++)
        if (strcmp(list[i], name) == 0)
            return true;
    return false;
}

} // namespace

static_assert(sizeof(kDorskEskilModels) / sizeof(kDorskEskilModels[0]) == 44, "44 PLATFORM_M models");

extern "C" const PAPER_SIZE_INFO *GetPaperSizeArray(const char *pPPDFile, int *pPlatform)
{
    int platform = 0;
    const PAPER_SIZE_INFO *table = nullptr;
    if (listed(kHaddaModels, pPPDFile)) {
        platform = PLATFORM_C;
        table = gPaperSizeArray_hadda;
    } else if (listed(kHaddaMfpModels, pPPDFile)) {
        platform = PLATFORM_C;
        table = gPaperSizeArray_haddaMFP;
    } else if (listed(kBrisaCaddoModels, pPPDFile)) {
        platform = PLATFORM_Z;
        table = gPaperSizeArray_VLbrisa_VLMcaddo;
    } else if (listed(kDorskEskilModels, pPPDFile)) {
        platform = PLATFORM_M;
        table = gPaperSizeArray_VLdorsk_VLMeskil;
    }
    if (pPlatform)
        *pPlatform = platform;
    return table;
}

extern "C" int is_kilda_series(const char *pPPDFile) { return listed(kKildaModels, pPPDFile); }
extern "C" int is_pbrisa_series(const char *pPPDFile) { return listed(kBrisaCaddoModels, pPPDFile, 0, 2); }
extern "C" int is_mcaddo_series(const char *pPPDFile) { return listed(kBrisaCaddoModels, pPPDFile, 2, 4); }
