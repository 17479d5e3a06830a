/* PCL XL stream writer: the encoder's device record, the output cache and one
 * function per PCL XL construct the encoder emits.
 *
 * Every function here is exported unmangled: the PDF engine library calls
 * back into them from inside the xlfilter executable. */
#ifndef PCLXL_H
#define PCLXL_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PCLXL_EXPORT __attribute__((visibility("default")))

/* Size of the output cache; every byte of the stream leaves through it. */
#define PCLXL_CACHE_SIZE 8192

typedef struct _tag_TJOBINFO {
    int width;               /* page size in device pixels (set per page) */
    int height;
    int xres;                /* device resolution, dots per inch */
    int yres;
    int bits;
    int density;
    int jobId;
    char papersize[32];      /* page-size choice, e.g. "A4", or "Custom" */
    char papertype[32];      /* media type of the body pages */
    char source[32];         /* input slot of the body pages */
    char firsttype[32];      /* media type of the cover sheet */
    char firstsource[32];    /* input slot of the cover sheet */
    unsigned char orient;    /* 1 = landscape */
    unsigned char copies;
    unsigned char color;     /* 2 grey; 3 two-colour first kind; 4-6 second kind; else RGB */
    unsigned char duplex;    /* 0 simplex, 1 short-edge, 2 long-edge binding */
    unsigned char rotate;    /* non-zero turns every page by 180 degrees */
    unsigned char collate;   /* 1 when the encoder makes collated copies itself */
    unsigned char tonersaving;
    unsigned char quietmode;
    unsigned char compress_mode;  /* image mode: skip white bands */
    unsigned char coverprint;
    unsigned char bookletreverse; /* cover sheet at the end of the document */
    unsigned char feedorient;     /* 0 short-edge feed; 1 A5 long-edge; 2 A5 and A4 */
    unsigned char reserved[5];
    char filename[512];
    char username[256];
    char hostname[256];
} TJobInfo;

typedef struct _tag_PDEVDATA {
    TJobInfo jobinfo;
    int page;                    /* pages begun so far */
    int toalpages;               /* pages of one copy of the document */
    unsigned char *cacheBuffer;
    char collateTempFile[512];
    unsigned long cachesize;     /* bytes now held in the cache */
    int writtenSize;             /* bytes sent since the caller last cleared it */
    bool savetocollate;          /* record every byte sent into the collate file */
    int collateFile;             /* descriptor of the collate file, 0 = none */
    unsigned char *pImgBuf;      /* whole-page image of the image-mode drivers */
    bool isMirraPrinter;
    bool isNORVAPrinter;
    bool isElki;
    bool isGaru;
    bool ishesta;
    int cacheBufferLen;
    int pImgBufLen;
    bool isNeedXor;              /* mask the stream with 0xA5 */
    /* A back cover: the last sheet of the document (both sides when duplex)
     * from its own tray and media, besides a front cover in firstsource. */
    bool backcoverprint;
    char lasttype[32];
    char lastsource[32];
    /* When set, SendData hands every piece of the stream to sendHook (with
     * sendHookData) in place of the cache: a render thread collects the
     * stream of a part of a page, which the writer sends later in order. */
    int (*sendHook)(void *hookData, const unsigned char *data, int count);
    void *sendHookData;
} _tag_PDEVDATA, *LPDEVDATA;

/* One row of a name table; a row with a null lpString ends the table. */
typedef struct _DMPAPERTABLE {
    const char *lpID;       /* the name as it arrives in TJobInfo */
    const char *lpString;   /* the PCL XL text for it */
    int nPclId;             /* the PCL XL code (low byte used) */
} PCLTBL;

typedef struct _tag_TPOINT16 {
    short x;
    short y;
} TPoint16;

typedef struct _tag_TRECT16 {
    short left;
    short top;
    short right;
    short bottom;
} TRect16;

/* Value kinds of PCLXL_AddAttribute and PCLXL_AddAttributeXY. */
enum {
    PCLXL_KIND_UBYTE = 1, PCLXL_KIND_UINT16, PCLXL_KIND_UINT32,
    PCLXL_KIND_SINT16, PCLXL_KIND_SINT32,
    PCLXL_KIND_UBYTE_XY = 10, PCLXL_KIND_UINT16_XY, PCLXL_KIND_UINT32_XY,
    PCLXL_KIND_SINT16_XY, PCLXL_KIND_SINT32_XY
};

extern PCLXL_EXPORT const PCLTBL mapPaperId[];
extern PCLXL_EXPORT const PCLTBL mapPaperId_Garu[];
extern PCLXL_EXPORT const PCLTBL mapPaperId_hesta[];
extern PCLXL_EXPORT const PCLTBL mapMediaTypeId[];
extern PCLXL_EXPORT const PCLTBL mapMediaTypeId_Elki[];
extern PCLXL_EXPORT const PCLTBL mapMediaTypeId_Garu[];
extern PCLXL_EXPORT const PCLTBL mapMediaTypeId_hesta[];
extern PCLXL_EXPORT const PCLTBL mapSourceId[];
extern PCLXL_EXPORT const PCLTBL mapSourceId_Elki[];
extern PCLXL_EXPORT const PCLTBL mapSourceId_hesta[];

/* Output cache (rawdata2pcl). Non-zero on success. Blocks of 8192 bytes and
 * more are written straight from `pData` and, when masking, masked in place:
 * never pass constant data of that size. */
PCLXL_EXPORT int SendData(LPDEVDATA pdev, unsigned char *pData, int count);
PCLXL_EXPORT int flushData(LPDEVDATA pdev);

/* Constructs; each returns what SendData returns. */
PCLXL_EXPORT int PCLXL_WriteHeader(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_BeginSession(LPDEVDATA pdev, int xres, int yres);
PCLXL_EXPORT int PCLXL_OpenDataSource(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_WriteBeginJob(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_CloseDataSource(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_EndSession(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_BeginPage(LPDEVDATA pdev, int pageIndex, int blank);
PCLXL_EXPORT int PCLXL_EndPage(LPDEVDATA pdev, int copies);
PCLXL_EXPORT int PCLXL_SetBeginImage(LPDEVDATA pdev, int mapping, int depth, int x, int y,
                                     int dstWidth, int dstHeight, int srcWidth, int srcHeight);
PCLXL_EXPORT int PCLXL_SetReadImage(LPDEVDATA pdev, int startLine, int blockHeight,
                                    int compression, unsigned int length);
PCLXL_EXPORT int PCLXL_EndImage(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_SetCursorXY(LPDEVDATA pdev, int x, int y);
PCLXL_EXPORT int PCLXL_SetPageOrigin16(LPDEVDATA pdev, int x, int y);
PCLXL_EXPORT int PCLXL_SetPageRotation(LPDEVDATA pdev, int angle);
PCLXL_EXPORT int PCLXL_SetPageScale(LPDEVDATA pdev);
PCLXL_EXPORT int PCLXL_SetColorSpace(LPDEVDATA pdev, int space);
PCLXL_EXPORT int PCLXL_SetClipRectangle16(LPDEVDATA pdev, const TRect16 *rect);
PCLXL_EXPORT int PCLXL_AddBoundingBox16(LPDEVDATA pdev, const TRect16 *rect);
PCLXL_EXPORT int PCLXL_AddPoint16(LPDEVDATA pdev, const TPoint16 *point, int attribute);
PCLXL_EXPORT int PCLXL_AddAttribute(LPDEVDATA pdev, int value, int attribute, int kind);
PCLXL_EXPORT int PCLXL_AddAttributeXY(LPDEVDATA pdev, int x, int y, int attribute, int kind);
PCLXL_EXPORT int PCLXL_AddArrayHeader(LPDEVDATA pdev, int arrayType, int count);
PCLXL_EXPORT int PCLXL_AddEmbedFlag(LPDEVDATA pdev, unsigned int count);
PCLXL_EXPORT int PCLXL_SetOperator(LPDEVDATA pdev, int op);

/* Room one DeltaRow-compressed row of `len` bytes may need at most. */
#define PCLXL_DELTA_ROW_MAX(len) (2 + (len) + (len) / 4 + 8)

/* DeltaRow compression of one row against `seed`, which becomes the row;
 * `dst` needs PCLXL_DELTA_ROW_MAX(len) bytes. Returns the bytes written, the
 * 2-byte count included. */
PCLXL_EXPORT int DeltaOneLine(unsigned char *dst, const unsigned char *src, int len,
                              unsigned char *seed);
/* DeltaOneLine against a seed row it leaves as it is (the previous row of
 * a band, as sent). */
PCLXL_EXPORT int DeltaRowAgainst(unsigned char *dst, const unsigned char *src, int len,
                                 const unsigned char *seed);
/* One DeltaRow replacement run of 1 to 8 bytes; returns the bytes written. */
PCLXL_EXPORT int SetM3Copy(unsigned char *dst, int count, const unsigned char *bytes, int offset);

/* Looks `name` up; copies the row's text (or `defaultText` when no row
 * matches) into `out` when given, and returns the row's code. */
PCLXL_EXPORT int Win2PCL(const PCLTBL *table, const char *name, char *out, const char *defaultText);
PCLXL_EXPORT unsigned char MapOneByte(unsigned char byte);
/* True when the queue's PPD ($PPD) names one of the large-format fenno models. */
PCLXL_EXPORT bool IsFennoPlus(void);

#ifdef __cplusplus
}
#endif

#endif
