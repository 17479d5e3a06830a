/* gdifilter's job options: the option table filled from the PPD and the
 * CUPS option string, and the decisions taken from it. */
#ifndef GDI_OPTIONS_H
#define GDI_OPTIONS_H

#include <cups/cups.h>
#include <cups/ppd.h>

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
    AUTODUPLEX = 0,
    AUTODUPLONGEDGE,
    MANUALDUPLEX,
    DENSITY,
    TONERMODE,
    LONGEDGEFEED,
    REVERSE,
    DPI1200,
    NEGATIVEPRINT,
    INPUTSLOT,
    IMAGEROTATION,
    COLLATE,
    FINEMODE,
    PrintModel,
    MediaType,
    Contrast,
    Saturations,
    Lightness,
    ZeroMargin,
    Magenta,
    Black,
    Yellow,
    Cyan,
    PrintByKOnly,
    Booklet,
    BlankSuppress,
    LockedPinPrint,
    EngineeringDrawings,
    FUNC_COUNT
} FuncName;

typedef struct {
    char name[32];
    int value;
} PRINT_FUNC_INFO;

/* The option table with its defaults (FUNC_COUNT entries). */
void init_print_func_info(PRINT_FUNC_INFO *prntFuncInfo);

/* Fills the table: the PPD's marked choice of each option, else the job's
 * option of that name; every step is logged. */
void GetFunctionValue(PRINT_FUNC_INFO *prntFuncInfo, ppd_file_t *ppd, int num_options,
                      cups_option_t *options);

/* Device blank-page suppression: 1 printer setting, 2 off, 3 on. */
int isBlankSuppress(const char *parameter, ppd_file_t *ppd);
/* 2 when the job prints at 1200 dpi, else 1. */
int is1200dpiprint(const char *parameter, ppd_file_t *ppd);

/* The option string completed with the PPD defaults of the options the job
 * did not name (PLATFORM_Z). Returns a new string (free it), or NULL. */
char *checkOptionKey(const char *parameters, ppd_file_t *ppd);

/* Rotation of page `page` (from 1) in degrees (0, 90, 180, 270, plus 90 for
 * a kilda custom size turned by its layout, customRotate90). feedEdge is the
 * page's feed-edge flag (0x40 long edge). */
int getRotation(const PRINT_FUNC_INFO *prntFuncInfo, int platform, int mDuplexType, int feedEdge, int page,
                int customRotate90);

#ifdef __cplusplus
}
#endif

#endif
