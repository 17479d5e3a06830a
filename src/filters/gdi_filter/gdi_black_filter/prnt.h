/* The GDI command stream: job, page, image, duplex and end-of-job commands of
 * the three command families, written through one output function that can
 * also cache the stream for collated copies and manual duplex. */
#ifndef GDI_PRNT_H
#define GDI_PRNT_H

#include <signal.h>
#include <stddef.h>

#include "gdi_paper.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sizes of the per-page cache counters of a manual-duplex job. */
#define GDI_CACHE_PAGES 1024
/* Size of the text written by GetPinPrintPJL (owner 63, user 20 and title 256
 * characters of up to 4 bytes each, with the PJL words). */
#define GDI_PIN_PJL_SIZE 2048

typedef struct {
    int jobID;
    char jobName[32]; /* not transmitted */
    int watermarkEnable;
    unsigned char DuplexMode; /* 0x20 for duplex */
    unsigned char FineMode;
    unsigned char saveMode; /* 0x10 */
    int bookletEnable;
    int posterEnable;
    int nupEnable;
    int overlapEnable;
    int tonerSaveEnable;
    unsigned char densityLevel;
} GDI_START_DOC_PARAM;

typedef struct {
    unsigned short paperSize;
    unsigned short mediaType;
    unsigned short resolutionX; /* tens of dpi on PLATFORM_C and PLATFORM_Z */
    unsigned short resolutionY;
    unsigned short tray;
    unsigned short colorMode;
    unsigned short feedEdge; /* 0x40: long-edge feed */
    unsigned short marginUnit;
    unsigned short copies;
    unsigned short marginX;
    unsigned short marginY;
    unsigned short pageNum;
    unsigned short userPhyPgW;
    unsigned short userPhyPgH;
    unsigned short userPrntAreaW;
    unsigned short userPrntAreaH;
    int iIs2bit;
    unsigned char densityLevel;
} GDI_START_PAGE_PARAM;

typedef struct {
    unsigned char colorPlane;
    unsigned char colorDepth;
    unsigned char dataPacking;
    unsigned char compression;
    unsigned short whlImgW; /* width in pixel positions handed to the coder (see Prnt_SendPage) */
    unsigned short whlImgH;
    unsigned short rasImgW;
    long long rasImgH;
    int cmpImgBytes; /* filled by Prnt_SendPage */
    unsigned char *sendImgBuf; /* rows of exactly the coder width in bytes, one after the other */
    size_t sendImgBufLen;      /* bytes at sendImgBuf: a page that needs more is refused */
} GDI_SEND_PAGE_PARAM;

typedef struct {
    int page;
    int bMachDup;
    int resolutionE;
    int paperWidthE; /* millimetres */
    int densityE;
    int dotCnt; /* written back */
} GDI_END_PAGE_PARAM;

typedef struct {
    int page; /* pages sent */
    int bMachDup;
} GDI_END_DOC_PARAM;

/* Output state of the process. Descriptors are 0 when not in use. */
extern int gSendDataToDevice; /* 1: bytes go to the device */
extern int gTempDataFile;
extern int gCollateFile;
extern int gManualDuplexOddFile;
extern int gManualDuplexEvenFile;
extern long gOddNumberCacheSize[GDI_CACHE_PAGES];  /* bytes cached per odd page */
extern long gEvenNumberCacheSize[GDI_CACHE_PAGES]; /* bytes cached per even page */
extern int g_page;                                 /* page being written, from 1 */
extern volatile sig_atomic_t g_ismiddlepage;       /* 1 while a command is being written */
extern unsigned char gImageChecksum;
extern unsigned int gImageCoverage;
extern char prntLastError[1024];
extern int gDeviceFd; /* the device: standard output unless the filter moved it */

/* Job settings of gdifilter that shape the stream. */
extern char gPPDFile[1024]; /* PPD model name: selects the toner-parameter series */
extern int isQvkilda;       /* kilda series */
extern int Color_bit;       /* kilda series: 1 at 1200 dpi, 2 for two bits per pixel */
extern int BlankSuppressflag;
extern int IsManDuplex;

/* Byte sum of `len` bytes, negated modulo 256: a command including it sums to 0. */
unsigned char CalcChecksum(const unsigned char *data, size_t len);

/* The only output path. Writes every byte to the device when
 * gSendDataToDevice is 1 (and to gTempDataFile when set) and, with bCache,
 * to the collate cache and the odd/even manual-duplex cache of g_page.
 * Returns 1 when every write succeeded, 0 otherwise (prntLastError says why). */
int SendDataToFile(const void *pData, size_t count, int bCache);

/* Two 00 bytes between commands (nothing for the kilda series). */
int Insert00(void);

/* One document per process: StartDoc, per page StartPage/SendPage/EndPage, EndDoc.
 * Each returns 1 on success, 0 with prntLastError set. argv is the filter's
 * argument vector (job, user, title, copies, options). */
int Prnt_StartDoc(const GDI_START_DOC_PARAM *pStartDocParam, int platform, char **argv);
int Prnt_StartPage(const GDI_START_PAGE_PARAM *pStartPageParam, int platform);
int Prnt_SendPage(GDI_SEND_PAGE_PARAM *pSendPageParam, int platform, int BlankPage);
int Prnt_EndPage(GDI_END_PAGE_PARAM *pEndPageParam, int platform);
/* A page image coded as its rows come: the 256-row stripes of PLATFORM_Z
 * (each a JBIG image of its own, behind its stripe header), one piece on
 * the other families. */
typedef struct {
    unsigned char *data; /* coded bytes (PLATFORM_Z: with the stripe header) */
    size_t len;
    size_t cap;
    unsigned char checksum; /* byte sum of the JBIG bytes alone */
    int failed;             /* no memory was left for the coded bytes */
    int done;               /* every row of the piece is coded */
} GDI_CODED_PIECE;

typedef struct VELORA_JBIG_STRIPES VELORA_JBIG_STRIPES;

typedef struct {
    int platform;
    unsigned long width; /* coder width in bit positions */
    unsigned long height;
    unsigned long headerWidth; /* width written into the stripe headers */
    int pieces;
    GDI_CODED_PIECE *piece;
    unsigned long rows;         /* PLATFORM_C, PLATFORM_M: rows coded so far */
    VELORA_JBIG_STRIPES *coder; /* ... and their image's coder */
} GDI_PAGE_CODE;

/* Prnt_SendPage in steps, for a page whose rows are made a few at a time:
 * Prnt_InitPageCode checks the page's sizes as Prnt_SendPage does (1, or 0
 * with prntLastError set); Prnt_CodeRows codes `count` rows from row
 * first_row ((whlImgW x bits + 7) / 8 bytes each; they may be reused
 * afterwards): on PLATFORM_Z whole 256-row stripes, which may be coded on
 * different threads at once, on the other families the page's rows in
 * order, on one thread; 1, or 0 once those rows are lost (no memory, rows
 * out of place or beyond the page). Prnt_SendCodedPage writes the page's
 * image commands once every row is coded (1 or 0 as Prnt_SendPage);
 * Prnt_ReleasePageCode frees the pieces (also after a failed init). */
int Prnt_InitPageCode(GDI_PAGE_CODE *code, const GDI_SEND_PAGE_PARAM *pSendPageParam, int platform);
int Prnt_CodeRows(GDI_PAGE_CODE *code, unsigned long first_row, const unsigned char *rows, unsigned long count);
/* Bytes of one row handed to Prnt_CodeRows. */
size_t Prnt_RowBytes(const GDI_PAGE_CODE *code);
int Prnt_SendCodedPage(GDI_SEND_PAGE_PARAM *pSendPageParam, int platform, int BlankPage,
                       const GDI_PAGE_CODE *code);
void Prnt_ReleasePageCode(GDI_PAGE_CODE *code);

int Prnt_EndDoc(const GDI_END_DOC_PARAM *pEndDocParam, int platform);

/* Tells the user to turn the stack over (not cached). */
int SendManualDuplexCmd(int platform);
/* Separator and machine-duplex command after an odd page (bEndDoc set) or an even one. */
int SendMachineDuplexCmd(int pageNum, int bEndDoc);

/* Sets the tray of the first PAGE_SPEC command in a cached stream file
 * and keeps the command's checksum valid. Returns 1 when changed. */
int EditMediaSource(const char *filename, int mediasource);

/* Coverage value of the PLATFORM_C end of page; also stored in dotCnt. */
unsigned short GetCoverageCmd_C(GDI_END_PAGE_PARAM *pEndPageParam);

/* PJL lines of a kilda job: owner, user, job name and, for a PIN job, the
 * PIN. Returns 1 when the text fits into `size` bytes. */
int GetPinPrintPJL(char **argv, char *PinPrintPJL, size_t size, int isneedjobowner);

/* The last `n` characters (current locale) of `text`; falls back to its
 * last 48 bytes when that gives fewer than 2 bytes. */
void Getsubtext(const char *text, int n, char *out, size_t size);

/* "mm:hh:DD:MM:YYYY\r\n" of the local time. */
void GetSendTimePJL(char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
