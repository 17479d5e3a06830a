/* The libraries gdifilter binds at run time: GdiColorLib (its two entry
 * points) and libcups (the functions the filter calls through pointers). */
#ifndef GDI_LIBRARIES_H
#define GDI_LIBRARIES_H

#include "gdi_color_lib.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <cups/sidechannel.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Set when GdiColorLib is loaded and both entry points were found. */
extern int IsUseCMSLib;
extern PFN_GetCMSDllVersion pGetCMSDllVersion;
extern PFN_GdiColormain pGdiColormain;

extern void (*pfppdClose)(ppd_file_t *ppd);
extern ppd_file_t *(*pfppdOpenFile)(const char *filename);
extern const char *(*pfppdLocalizeIPPReason)(ppd_file_t *ppd, const char *reason, const char *scheme,
                                     char *buffer, size_t bufsize);
extern const char *(*pfcupsGetOption)(const char *name, int num_options, cups_option_t *options);
extern int (*pfcupsParseOptions)(const char *arg, int num_options, cups_option_t **options);
extern cups_sc_status_t (*pfcupsSideChannelDoRequest)(cups_sc_command_t command, char *data,
                                                      int *datalen, double timeout);
extern int (*pfcupsTempFd)(char *filename, int len);
extern ppd_option_t *(*pfppdFindOption)(ppd_file_t *ppd, const char *keyword);
extern void (*pfcupsFreeOptions)(int num_options, cups_option_t *options);
extern ppd_choice_t *(*pfppdFindMarkedChoice)(ppd_file_t *ppd, const char *keyword);

/* Loads GdiColorLib from the package's library folder. 1 when both entry
 * points are there; otherwise 0, nothing bound and an "ERROR:" line logged. */
int InitCMSDLL(void);
/* Binds the libcups functions: from the system's libcups when it can be
 * loaded with all of them (1), else the ones the program is linked with (0). */
int InitCUPSDLL(void);
/* Unloads what the two functions loaded; call it after the PPD and the
 * options are released. */
void ReleaseDLLs(void);

#ifdef __cplusplus
}
#endif

#endif
