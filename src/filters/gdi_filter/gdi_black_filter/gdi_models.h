/* The host-based models by PPD model name: command family, paper table and
 * the series the command stream treats specially. */
#ifndef GDI_MODELS_H
#define GDI_MODELS_H

#include "gdi_paper.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Paper table and command family of a PPD model name; NULL and platform 0
 * for a name outside the host-based models of the product table. */
const PAPER_SIZE_INFO *GetPaperSizeArray(const char *pPPDFile, int *pPlatform);

/* The PPD's "PlatForm" text of a command family ("PLATFORM_C"), NULL for 0. */
const char *gdi_platform_name(int platform);

/* Model series that the command stream treats specially (PPD model names). */
int is_kilda_series(const char *pPPDFile);
int is_pbrisa_series(const char *pPPDFile); /* takes the 36-byte toner parameters */
int is_mcaddo_series(const char *pPPDFile); /* takes the 40-byte toner parameters */

#ifdef __cplusplus
}
#endif

#endif
