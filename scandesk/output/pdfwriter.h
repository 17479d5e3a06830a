// PDF writer: JPEG files become the pages of a PDF 1.3 document, each copied
// byte for byte into a DCTDecode image. The document is built in memory as
// text and written in one pass by PDF_ToFile.
#pragma once

#include <cstdint>
#include <cstdio>

enum COLORMODE { COLORMODE_COLOR = 0, COLORMODE_GRAY = 1 };

enum {
    PDF_OK = 0,
    PDF_ERROR_FILE = 5,      // output cannot be created, written or closed, or a JPEG read back short
    PDF_ERROR_FAIL = 1627,   // null document, limits, memory, inconsistent sizes
};

enum {
    PDF_MAX_PAGES = 1000,
    PDF_MAX_OBJECTS = 5 * PDF_MAX_PAGES + 3,
    PDF_TEXT_SIZE = 110380,
    PDF_HEAD_SIZE = 64,
    PDF_XREF_ENTRY_SIZE = 21,
    PDF_PATH_SIZE = 264,
};

struct _ST_PDF_PAGE {
    _ST_PDF_PAGE *pNext;
    char szJpegPath[PDF_PATH_SIZE];
    uint64_t nJpegLength;
    uint64_t nWidth;
    uint64_t nHeight;
    uint64_t nPageObj;
    char szImageHead[256];
    char szClosing[512];
};

struct _ST_PDF {
    _ST_PDF_PAGE *pFirst;
    _ST_PDF_PAGE *pLast;
    uint64_t nPages;
    char szText[PDF_TEXT_SIZE];                               // head, then the closing part from PDF_HEAD_SIZE
    char szXref[PDF_MAX_OBJECTS][PDF_XREF_ENTRY_SIZE];
    uint64_t nSizeX;
    uint64_t nSizeY;
    uint64_t nNextObj;
    uint64_t nOffset;
    uint64_t nImages;
};

// New document record, or null when memory is exhausted.
_ST_PDF *PDF_BeginDocument(uint64_t nSizeX, uint64_t nSizeY);

// Records one page; the JPEG file is read only by PDF_ToFile. 0 or 1627 (null
// document, 1000 pages already, no memory, a path that does not fit, offsets
// beyond ten digits); on 1627 the document is unchanged.
int PDF_AddJpeg(_ST_PDF *pDoc, uint64_t nWidth, uint64_t nHeight, uint64_t nDpi,
                uint64_t nJpegLength, const char *pszPath, int nColorMode);

// Builds the catalog, page tree, cross-reference section and trailer. 0 and
// the file size, or 1627 (null or empty document, text that does not fit).
int PDF_EndDocument(_ST_PDF *pDoc, uint64_t *pnSize);

// Writes the whole file to the stream. 0, 1627 for a null document, 5 when a
// write fails or a JPEG cannot be read back with its recorded length.
int PDF_OutDocBufferAndCleanup(_ST_PDF *pDoc, uint64_t nIgnored1, uint64_t nIgnored2, FILE *pStream);

// Creates (truncates) the file and writes the document. 0, 5 when the file
// cannot be created, written or closed (a partly written file is removed), or
// 1627 for a document that was not ended (no file is made). Frees the
// document and its pages in every case.
int PDF_ToFile(_ST_PDF *pDoc, uint64_t nIgnored, const char *pszPath);
