/* Public interface of GdiColorLib: the records a client hands to the library
 * and the two entry points it binds by name after dlopen().
 *
 * The records are byte-packed and 64-bit pointers are assumed; their sizes are
 * part of the interface and checked at compile time below. */
#ifndef GDI_COLOR_LIB_H
#define GDI_COLOR_LIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* File name of the library; it is installed in KEST_COLORLIB_DIR. */
#define GDI_COLOR_LIB_FILE "libGdiColorLib.so"
/* Names under which a client looks the entry points up. */
#define GDI_COLOR_LIB_VERSION_SYMBOL "GetCMSDllVersion"
#define GDI_COLOR_LIB_MAIN_SYMBOL "GdiColormain"

typedef enum {
    CMS_PLATFORM_kilda = 0,
    CMS_PLATFORM_jotta = 1
} CMS_PLATFORM_TYPE;

/* Version both generations report. */
#define CMS_DLL_VERSION 0x1000002
/* Values the library writes into CMS_TRANSFER_SRC.iStructVersion. */
#define CMS_STRUCT_VERSION_kilda 4097
#define CMS_STRUCT_VERSION_jotta 4098

/* Result codes of GdiColormain_kilda / GdiColormain_jotta. */
enum {
    CMS_OK = 0,
    CMS_ERR_LINEBYTE = -1,       /* InputDataLineByte is 0 */
    CMS_ERR_CMSTYPE = -2,        /* CMSType does not fit InputColorSpaceMode */
    CMS_ERR_WIDTH = -3,          /* width 0 or not a multiple of 8 */
    CMS_ERR_HEIGHT = -4,         /* height 0 */
    CMS_ERR_ORIGIN = -5,         /* InputDataX or InputDataY above the limit */
    CMS_ERR_OBJECTTYPE = -6,     /* ObjectType above 3 */
    CMS_ERR_COLORSPACE = -7,     /* InputColorSpaceMode above 1 */
    CMS_ERR_CFORMAT = -8,        /* Cformat above 1 */
    CMS_ERR_SOURCE_SIZE = -9,    /* the source geometry reaches past cbSize */
    CMS_ERR_SIZE = -10,          /* destination too small, or no memory */
    CMS_ERR_NULL = -11,          /* a required pointer is NULL */
    CMS_ERR_OUTCOLORSPACE = -12  /* OutputColorSpaceMode above 3 */
};

#pragma pack(push, 1)

typedef struct {
    int32_t iStructVersion;      /* written by the library */
    int32_t cbStructSize;        /* 51 */
    uint8_t *ColorSrcData;       /* first source row */
    int32_t cbSize;              /* bytes readable at ColorSrcData */
    int32_t ObjectType;          /* 0..3 */
    uint8_t InputColorSpaceMode; /* 0: three bytes a pixel, 1: one byte a pixel */
    uint16_t InputDataX;
    uint16_t InputDataY;
    uint16_t InputDataWidth;     /* pixels a row, a multiple of 8 */
    uint16_t InputDataHeight;    /* rows */
    uint32_t InputDataLineByte;  /* bytes from one source row to the next */
    uint8_t Cformat;             /* 0: B, G, R in memory; 1: R, G, B */
    uint8_t CMSType;             /* conversion kind (jotta) */
    uint8_t Reserved[4];
    uint8_t *Flag;               /* optional object-type plane, or NULL */
} CMS_TRANSFER_SRC;

typedef struct {
    int32_t iStructVersion;
    int32_t cbStructSize;        /* 31 */
    uint16_t PaperSize;
    uint8_t DpiMode;             /* 0: 600 dpi, 1: 1200 dpi */
    uint8_t PrintMode;
    uint8_t BitMode;             /* 0: 1 bit, 1: 2 bits, 2: 4 bits, 3: 8 bits */
    uint8_t TonerSaveMode;       /* 1: toner save (kilda) */
    uint8_t SpecialMode;
    uint8_t PrintBlackByKOnly;   /* jotta: black-only colour table */
    uint8_t ZeroMargin;
    uint8_t YellowMarkPrint;
    uint8_t TonerDensityLevel;   /* 1..5, 3 normal (kilda) */
    uint8_t ColorBalanceCyanLevel; /* levels 0..5, 3 unchanged (jotta) */
    uint8_t ColorBalanceMagentaLevel;
    uint8_t ColorBalanceYellowLevel;
    uint8_t ColorBalanceBlackLevel;
    uint8_t ContrastLevel;
    uint8_t SaturationLevel;
    uint8_t BrightnessLevel;
    uint8_t SpcDrawing;          /* 1: thin-line curve for drawings (kilda) */
    uint8_t Reserved[4];
} CMS_SETTINGS;

typedef struct {
    uint8_t *HalfToneCurve;      /* 1024 bytes: curves C, M, Y, K of 256 each */
    uint8_t Reserved[4];
} CMS_CALIBRATIONS;

typedef struct {
    int32_t iStructVersion;
    int32_t cbStructSize;        /* set to 36 by the library */
    uint8_t *ColorDstData;       /* caller's buffer */
    int32_t cbSize;              /* in: capacity; out on -10/-11: bytes needed */
    uint8_t OutputColorSpaceMode;
    uint16_t OutputDataX;
    uint16_t OutputDataY;
    uint16_t OutputDataWidth;
    uint16_t OutputDataHeight;
    uint16_t OutputDataLineByte; /* bytes a plane row */
    uint8_t OutputBitMode;
    uint8_t Reserved[4];
} CMS_TRANSFER_DST;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(CMS_TRANSFER_SRC) == 51, "CMS_TRANSFER_SRC is 51 bytes");
static_assert(sizeof(CMS_SETTINGS) == 31, "CMS_SETTINGS is 31 bytes");
static_assert(sizeof(CMS_CALIBRATIONS) == 12, "CMS_CALIBRATIONS is 12 bytes");
static_assert(sizeof(CMS_TRANSFER_DST) == 36, "CMS_TRANSFER_DST is 36 bytes");
#else
_Static_assert(sizeof(CMS_TRANSFER_SRC) == 51, "CMS_TRANSFER_SRC is 51 bytes");
_Static_assert(sizeof(CMS_SETTINGS) == 31, "CMS_SETTINGS is 31 bytes");
_Static_assert(sizeof(CMS_CALIBRATIONS) == 12, "CMS_CALIBRATIONS is 12 bytes");
_Static_assert(sizeof(CMS_TRANSFER_DST) == 36, "CMS_TRANSFER_DST is 36 bytes");
#endif

/* Dispatchers: platform is a CMS_PLATFORM_TYPE. GdiColormain returns 0
 * whatever the generation returned; a refused page shows as an untouched
 * destination and, for a size refusal, the needed size in dst->cbSize. */
int GetCMSDllVersion(int platform);
int GdiColormain(int platform, CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings,
                 CMS_CALIBRATIONS *calibrations, CMS_TRANSFER_DST *dst);

typedef int (*PFN_GetCMSDllVersion)(int platform);
typedef int (*PFN_GdiColormain)(int platform, CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings,
                                CMS_CALIBRATIONS *calibrations, CMS_TRANSFER_DST *dst);

/* The generations themselves; they return the result codes above. */
int GetCMSDllVersion_kilda(void);
int GetCMSDllVersion_jotta(void);
int GdiColormain_kilda(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings, CMS_TRANSFER_DST *dst);
int GdiColormain_jotta(CMS_TRANSFER_SRC *src, CMS_SETTINGS *settings,
                       CMS_CALIBRATIONS *calibrations, CMS_TRANSFER_DST *dst);

#ifdef __cplusplus
}
#endif

#endif
