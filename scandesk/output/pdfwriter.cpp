// PDF writer: object texts, cross-reference section and the one-pass output.
#include "pdfwriter.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Offsets stand in ten-digit cross-reference fields.
const uint64_t kMaxOffset = 9999999999ULL;

// Appends formatted text at buf + *len; false when it does not fit.
bool AppendText(char *buf, size_t nCapacity, size_t *len, const char *fmt, ...)
    __attribute__((format(printf, 4, 5)));

bool AppendText(char *buf, size_t nCapacity, size_t *len, const char *fmt, ...)
{
    // On truncation the byte at the old end is reset to NUL and *len stays put, so the buffer
    // holds exactly the text appended before the failed call.
    if (*len >= nCapacity)
        return false;
    va_list args;
    va_start(args, fmt);
    int n = vsnprintf(buf + *len, nCapacity - *len, fmt, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) >= nCapacity - *len) {
        buf[*len] = '\0';
        return false;
    }
    *len += static_cast<size_t>(n);
    return true;
}

bool XrefEntry(char *entry, uint64_t nOffset)
{
    // Each cross-reference entry has room for ten digits only; a larger offset fails the whole
    // step.
    if (nOffset > kMaxOffset)
        return false;
    // Each entry is twenty bytes: ten offset digits, space, five-digit generation, space, "n", CR
    // LF.
    snprintf(entry, PDF_XREF_ENTRY_SIZE, "%010" PRIu64 " 00000 n\r\n", nOffset);
    return true;
}

void FreePages(_ST_PDF *pDoc)
{
    _ST_PDF_PAGE *page = pDoc->pFirst;
    while (page) {
        _ST_PDF_PAGE *next = page->pNext;
        free(page);
        page = next;
    }
    pDoc->pFirst = pDoc->pLast = nullptr;
}

bool WriteAll(FILE *pStream, const void *data, size_t n)
{
    return n == 0 || fwrite(data, 1, n, pStream) == n;
}

// Copies exactly nLength bytes of the file; a file of another length fails,
// since the offsets already count the recorded length.
bool CopyJpeg(FILE *pStream, const char *pszPath, uint64_t nLength)
{
    FILE *in = fopen(pszPath, "rb");
    if (!in)
        return false;
    static const size_t kBlock = 1 << 16;
    char *buf = static_cast<char *>(malloc(kBlock));
    bool ok = buf != nullptr;
    uint64_t left = nLength;
    // A short read stops the loop with ok false, so a file shorter than nLength fails.
    while (ok && left > 0) {
        size_t want = left < kBlock ? static_cast<size_t>(left) : kBlock;
        size_t got = fread(buf, 1, want, in);
        ok = got == want && WriteAll(pStream, buf, got);
        left -= got;
    }
    if (ok)
        ok = fgetc(in) == EOF && !ferror(in);
    free(buf);
    fclose(in);
    return ok;
}

} // namespace

_ST_PDF *PDF_BeginDocument(uint64_t nSizeX, uint64_t nSizeY)
{
    // calloc zeroes everything: the page list is empty, nPages is 0, and the closing part's first
    // byte stays NUL until PDF_EndDocument fills it.
    _ST_PDF *pDoc = static_cast<_ST_PDF *>(calloc(1, sizeof(_ST_PDF)));
    if (!pDoc)
        return nullptr;
    snprintf(pDoc->szXref[0], PDF_XREF_ENTRY_SIZE, "%010d 65535 f\r\n", 0);
    // "%PDF-1.3\r\n" is 10 bytes and the comment line with two 0xFF bytes is 8 more, 18 in all,
    // which is the starting nOffset below.
    snprintf(pDoc->szText, PDF_HEAD_SIZE, "%%PDF-1.3\r\n%%%c---%c\r\n", 0xFF, 0xFF);
    pDoc->nSizeX = nSizeX;
    pDoc->nSizeY = nSizeY;
    pDoc->nOffset = 18;
    // Object 1 is kept for the Pages tree, written at the end; page objects start at 2.
    pDoc->nNextObj = 2;
    pDoc->nImages = 0;
    return pDoc;
}

int PDF_AddJpeg(_ST_PDF *pDoc, uint64_t nWidth, uint64_t nHeight, uint64_t nDpi,
                uint64_t nJpegLength, const char *pszPath, int nColorMode)
{
    // All checks come before any allocation; the path length check keeps the memcpy below, NUL
    // included, inside szJpegPath.
    if (!pDoc || pDoc->nPages >= PDF_MAX_PAGES || !pszPath || nDpi == 0
        || strlen(pszPath) >= PDF_PATH_SIZE || nJpegLength > kMaxOffset)
        return PDF_ERROR_FAIL;
    _ST_PDF_PAGE *page = static_cast<_ST_PDF_PAGE *>(calloc(1, sizeof(_ST_PDF_PAGE)));
    if (!page)
        return PDF_ERROR_FAIL;
    memcpy(page->szJpegPath, pszPath, strlen(pszPath) + 1);
    page->nJpegLength = nJpegLength;
    page->nWidth = nWidth;
    page->nHeight = nHeight;

    const bool bColor = nColorMode == COLORMODE_COLOR;
    // Each page takes five objects: N image, N+1 page, N+2 contents, N+3 contents length, N+4
    // resources; the first page has N = 2, so the second starts at 7.
    const uint64_t N = pDoc->nNextObj;
    const uint64_t I = pDoc->nImages;
    uint64_t offset = pDoc->nOffset;
    // The five new cross-reference entries are kept aside until all succeeded.
    char xref[5][PDF_XREF_ENTRY_SIZE];
    size_t headLen = 0;
    size_t closeLen = 0;
    // The image object starts after the CR LF that opens its head, hence offset + 2 in its entry.
    bool ok = AppendText(page->szImageHead, sizeof(page->szImageHead), &headLen,
                         "\r\n%" PRIu64 " 0 obj\r\n<</Type/XObject/Subtype/Image/Filter/DCTDecode"
                         "/BitsPerComponent 8/ColorSpace/%s/Width %" PRIu64 "/Height %" PRIu64
                         "/Length %" PRIu64 ">>\r\nstream\r\n",
                         N, bColor ? "DeviceRGB" : "DeviceGray", nWidth, nHeight, nJpegLength)
              && XrefEntry(xref[0], offset + 2)
              && AppendText(page->szClosing, sizeof(page->szClosing), &closeLen, "\r\nendstream\r\nendobj\r\n");
    // The image object's bytes are the head, the JPEG copied at output time and the endstream
    // text; the following objects are appended to szClosing right after.
    offset += headLen + nJpegLength + closeLen;

    // Pixels become points: 2480 pixels at 300 dpi give 595.20 in the drawing matrix, while the
    // MediaBox below uses integer division and gets 595.
    const double fWidth = static_cast<double>(nWidth) * 72.0 / static_cast<double>(nDpi);
    const double fHeight = static_cast<double>(nHeight) * 72.0 / static_cast<double>(nDpi);
    char content[128];
    size_t contentLen = 0;
    ok = ok && AppendText(content, sizeof(content), &contentLen,
                          "q\r\n %.2f 0 0 %.2f 0 0 cm \r\n/I%" PRIu64 " Do\r\nQ\r\n", fWidth, fHeight, I);

    // Page, contents, contents length and resources objects, one after another.
    for (int k = 1; ok && k <= 4; ++k) {
        // Remembering closeLen lets offset grow by exactly the bytes this object added.
        size_t before = closeLen;
        ok = XrefEntry(xref[k], offset);
        if (!ok)
            break;
        switch (k) {
        case 1:
            ok = AppendText(page->szClosing, sizeof(page->szClosing), &closeLen,
                            "%" PRIu64 " 0 obj\r\n<</Type/Page/Parent 1 0 R/MediaBox[0 0 %" PRIu64 " %" PRIu64
                            "]/Contents %" PRIu64 " 0 R/Resources %" PRIu64 " 0 R>>\r\nendobj\r\n",
                            N + 1, nWidth * 72 / nDpi, nHeight * 72 / nDpi, N + 2, N + 4);
            break;
        case 2:
            ok = AppendText(page->szClosing, sizeof(page->szClosing), &closeLen,
                            "%" PRIu64 " 0 obj\r\n<</Length %" PRIu64 " 0 R>>stream\r\n%sendstream\r\nendobj\r\n",
                            N + 2, N + 3, content);
            break;
        // The length object holds contentLen, the content stream text alone without the endstream
        // line.
        case 3:
            ok = AppendText(page->szClosing, sizeof(page->szClosing), &closeLen,
                            "%" PRIu64 " 0 obj\r\n%zu\r\nendobj\r\n", N + 3, contentLen);
            break;
        default:
            ok = AppendText(page->szClosing, sizeof(page->szClosing), &closeLen,
                            "%" PRIu64 " 0 obj\r\n<</ProcSet[/PDF/%s]/XObject<</I%" PRIu64 " %" PRIu64
                            " 0 R>>>>\r\nendobj\r\n",
                            N + 4, bColor ? "ImageC" : "ImageB", I, N);
            break;
        }
        offset += closeLen - before;
    }
    // On any failure the document is left as it was: the staged entries are dropped and only the
    // page is freed.
    if (!ok || offset > kMaxOffset) {
        free(page);
        return PDF_ERROR_FAIL;
    }

    // Only now are the entries copied into the document's table, at slots N..N+4, their object
    // numbers.
    for (int k = 0; k < 5; ++k)
        memcpy(pDoc->szXref[N + k], xref[k], PDF_XREF_ENTRY_SIZE);
    page->nPageObj = N + 1;
    pDoc->nOffset = offset;
    pDoc->nNextObj = N + 5;
    pDoc->nImages = I + 1;
    pDoc->nPages += 1;
    // Pages are appended at the tail, so /Kids lists them in the order they were added.
    if (pDoc->pLast)
        pDoc->pLast->pNext = page;
    else
        pDoc->pFirst = page;
    pDoc->pLast = page;
    return PDF_OK;
}

int PDF_EndDocument(_ST_PDF *pDoc, uint64_t *pnSize)
{
    if (!pDoc || !pnSize)
        return PDF_ERROR_FAIL;
    // The closing part is built in szText after the header area, leaving the header string intact.
    char *closing = pDoc->szText + PDF_HEAD_SIZE;
    const size_t nCapacity = PDF_TEXT_SIZE - PDF_HEAD_SIZE;
    size_t len = 0;
    closing[0] = '\0';
    const uint64_t C = pDoc->nNextObj;
    uint64_t offset = pDoc->nOffset;

    // The catalog takes the next free object number C, at the offset where the last page ended.
    bool ok = XrefEntry(pDoc->szXref[C], offset)
              && AppendText(closing, nCapacity, &len, "%" PRIu64 " 0 obj\r\n<</Type/Catalog/Pages 1 0 R>>\r\nendobj\r\n", C);
    offset = pDoc->nOffset + len;

    size_t kidsStart = len;
    // The Pages object 1 follows the catalog; its entry fills slot 1, left empty until now.
    ok = ok && XrefEntry(pDoc->szXref[1], offset)
         && AppendText(closing, nCapacity, &len, "1 0 obj\r\n<</Type /Pages /Kids [");
    for (_ST_PDF_PAGE *page = pDoc->pFirst; ok && page; page = page->pNext)
        ok = AppendText(closing, nCapacity, &len, page->pNext ? "%" PRIu64 " 0 R " : "%" PRIu64 " 0 R", page->nPageObj);
    ok = ok && AppendText(closing, nCapacity, &len, "] /Count %" PRIu64 ">>\r\nendobj\r\n", pDoc->nPages);
    // offset now points past the Pages object, where the xref table starts; X keeps it for
    // startxref.
    offset += len - kidsStart;
    const uint64_t X = offset;

    // The table covers objects 0 through C, so C + 1 entries including the free entry 0.
    ok = ok && X <= kMaxOffset && AppendText(closing, nCapacity, &len, "xref\r\n0 %" PRIu64 "\r\n", C + 1);
    for (uint64_t n = 0; ok && n <= C; ++n)
        ok = AppendText(closing, nCapacity, &len, "%s", pDoc->szXref[n]);
    ok = ok && AppendText(closing, nCapacity, &len, "trailer\r\n<</Root %" PRIu64 " 0 R /Size %" PRIu64 ">>\r\n", C, C + 1)
         && AppendText(closing, nCapacity, &len, "startxref\r\n%" PRIu64 "\r\n%%%%EOF\r\n", X);
    // Clearing closing[0] marks the document as not ended, which PDF_ToFile checks.
    if (!ok) {
        closing[0] = '\0';
        return PDF_ERROR_FAIL;
    }

    const size_t headLen = strlen(pDoc->szText);
    const uint64_t total = pDoc->nOffset + len;
    // With no pages nOffset is still 18, equal to headLen, so total equals headLen + len and the
    // call fails; each page makes total larger.
    if (headLen == 0 || len == 0 || total <= headLen + len) {
        closing[0] = '\0';
        return PDF_ERROR_FAIL;
    }
    // nOffset and *pnSize now hold the final file size.
    pDoc->nOffset = total;
    *pnSize = total;
    return PDF_OK;
}

int PDF_OutDocBufferAndCleanup(_ST_PDF *pDoc, uint64_t, uint64_t, FILE *pStream)
{
    if (!pDoc || !pStream)
        return PDF_ERROR_FAIL;
    // Output order matches the offsets counted earlier: header, then per page head, JPEG bytes and
    // closing objects, then catalog, Pages, xref and trailer.
    bool ok = WriteAll(pStream, pDoc->szText, strlen(pDoc->szText));
    for (_ST_PDF_PAGE *page = pDoc->pFirst; ok && page; page = page->pNext) {
        ok = WriteAll(pStream, page->szImageHead, strlen(page->szImageHead))
             && CopyJpeg(pStream, page->szJpegPath, page->nJpegLength)
             && WriteAll(pStream, page->szClosing, strlen(page->szClosing));
    }
    const char *closing = pDoc->szText + PDF_HEAD_SIZE;
    ok = ok && WriteAll(pStream, closing, strlen(closing)) && fflush(pStream) == 0;
    return ok ? PDF_OK : PDF_ERROR_FILE;
}

int PDF_ToFile(_ST_PDF *pDoc, uint64_t, const char *pszPath)
{
    // A document that was not ended has no closing part: nothing to write.
    const bool bEnded = pDoc && pDoc->szText[PDF_HEAD_SIZE] != '\0';
    // A null or unended document gives PDF_ERROR_FAIL; an ended one whose path cannot be opened
    // gives PDF_ERROR_FILE.
    int nResult = bEnded ? PDF_ERROR_FILE : PDF_ERROR_FAIL;
    FILE *out = bEnded && pszPath ? fopen(pszPath, "wb") : nullptr;
    if (out) {
        nResult = PDF_OutDocBufferAndCleanup(pDoc, 0, 0, out);
        if (fclose(out) != 0 && nResult == PDF_OK)
            nResult = PDF_ERROR_FILE;
        // A failed write or close removes the partial file.
        if (nResult != PDF_OK)
            unlink(pszPath);
    }
    // The document and its pages are freed whatever the result, so pDoc must not be used after
    // this call.
    if (pDoc) {
        FreePages(pDoc);
        free(pDoc);
    }
    return nResult;
}
