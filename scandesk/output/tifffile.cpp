// libtiff directories for BMP and JPEG pages.
#include "tifffile.h"

#include <QDateTime>
#include <QFile>

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "bmpfile.h"
#include "appglobals.h"
#include "jpegfile.h"
#include "logging.h"

namespace {

// libtiff's messages (a full disk: "Write error at scanline ...") go to the
// log; the save's caller tells the user in its own words.
__attribute__((format(printf, 2, 0))) void LogTiffMessage(const char *pszModule, const char *pszFormat, va_list args)
{
    // vsnprintf cuts any message longer than 511 characters.
    char szText[512];
    std::vsnprintf(szText, sizeof(szText), pszFormat, args);
    OutputString(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(pszModule ? pszModule : "libtiff"),
                                              QString::fromLocal8Bit(szText)));
}

TIFF *OpenForWriting(const QString &strTarget)
{
    // libtiff's handlers apply to the whole process, so they are installed only once, on the first
    // save, from whichever thread gets there first.
    static std::once_flag handlers;
    std::call_once(handlers, [] {
        TIFFSetErrorHandler(LogTiffMessage);
        TIFFSetWarningHandler(LogTiffMessage);
    });
    // QFile::encodeName gives the path in the file system's encoding, as TIFFOpen's char path
    // needs. Mode "w" creates the file or truncates an existing one.
    return TIFFOpen(QFile::encodeName(strTarget).constData(), "w");
}

void SetCommonTags(TIFF *tif, int nWidth, int nHeight, int nSamples, int nBits, int nDpi, int nIndex, int nCount)
{
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(nWidth));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(nHeight));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(nSamples));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(nBits));
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(nDpi));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(nDpi));
    // A single page gets no page tags. With three pages, the second page gets PageNumber (1, 3),
    // because the index counts from 0.
    if (nCount > 1) {
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<uint16_t>(nIndex), static_cast<uint16_t>(nCount));
    }
}

bool AddRawBmp2Tiff(TIFF *tif, const BmpPage &bmp, int nDpi, int nIndex, int nCount, TiffCompression compression)
{
    // 24-bit pages are colour and 1-bit pages are bilevel. Every other bit count is written as
    // 8-bit grey with one sample.
    const bool bColor = bmp.nBitCount == 24;
    const bool bBits = bmp.nBitCount == 1;
    // Group 4 readers expect white as 0 (fax pages); the rows are turned so.
    const bool bFax = bBits && compression != TiffCompression::None;
    SetCommonTags(tif, bmp.nWidth, bmp.nHeight, bColor ? 3 : 1, bBits ? 1 : 8, nDpi, nIndex, nCount);
    if (bFax) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    } else if (compression == TiffCompression::None) {
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    } else {
        TIFFSetField(tif, TIFFTAG_COMPRESSION,
                     compression == TiffCompression::Deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW);
        // Neighbouring samples differ little on a scanned page.
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, bColor ? PHOTOMETRIC_RGB : bFax ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
    // Passing 0 lets libtiff choose the rows per strip from the width and sample sizes already
    // set. That is why this call comes after SetCommonTags.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    TIFFSetField(tif, TIFFTAG_SOFTWARE, "velora_scandesk");
    // The TIFF DateTime tag takes exactly this "YYYY:MM:DD HH:MM:SS" form.
    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy:MM:dd hh:mm:ss")).toLatin1();
    TIFFSetField(tif, TIFFTAG_DATETIME, now.constData());

    // Min-is-black: a 1-bit page whose set bit means black is inverted.
    const bool bSetIsBlack = bBits && !bmp.palette.isEmpty() && static_cast<unsigned char>(bmp.palette[0]) == 0xFF;
    // Rows are inverted when the bits' sense differs from the photometric. Set-is-black without
    // fax is inverted (min-is-black wants 1 = white). Set-is-black with fax is kept (min-is-white
    // wants 1 = black). Set-is-white with fax is inverted.
    const bool bInvert = bSetIsBlack != bFax;
    // The row size is rounded up to whole bytes: 2550 px gives 319 bytes at 1 bit and 7650 bytes
    // at 24 bits.
    const int nRowBytes = (bmp.nWidth * bmp.nBitCount + 7) / 8;
    QByteArray row(nRowBytes, '\0');
    unsigned char *out = reinterpret_cast<unsigned char *>(row.data());
    for (int y = 0; y < bmp.nHeight; ++y) {
        const unsigned char *src = bmp.Row(y);
        if (bColor) {
            for (int x = 0; x < bmp.nWidth; ++x) {
                // BMP stores pixels as blue, green, red, while PHOTOMETRIC_RGB wants red first, so
                // the outer two bytes are swapped.
                out[3 * x] = src[3 * x + 2];
                out[3 * x + 1] = src[3 * x + 1];
                out[3 * x + 2] = src[3 * x];
            }
        } else {
            for (int i = 0; i < nRowBytes; ++i)
                out[i] = bInvert ? static_cast<unsigned char>(~src[i]) : src[i];
        }
        // Rows are written in order from 0, which libtiff requires when writing compressed data
        // scanline by scanline.
        if (TIFFWriteScanline(tif, out, static_cast<uint32_t>(y), 0) < 0) {
            OutputString(QStringLiteral("Error during save: tiffni "));
            return false;
        }
    }
    return true;
}

bool AddRawJpeg2Tiff(TIFF *tif, const JpegRaster &jpeg, int nDpi, int nIndex, int nCount)
{
    const bool bColor = jpeg.nComponents == 3;
    SetCommonTags(tif, jpeg.nWidth, jpeg.nHeight, jpeg.nComponents, 8, nDpi, nIndex, nCount);
    // The decoded raster is compressed again at quality 80, not copied from the source file.
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 80);
    if (bColor) {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // With JPEGCOLORMODE_RGB, libtiff accepts RGB rows and converts them to the YCbCr that the
        // photometric declares.
        TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    } else {
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    }
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    const int nRowBytes = jpeg.nWidth * jpeg.nComponents;
    QByteArray row(nRowBytes, '\0');
    for (int y = 0; y < jpeg.nHeight; ++y) {
        // The raster holds packed rows of width × components bytes. Each row is copied into a
        // writable buffer for TIFFWriteScanline.
        memcpy(row.data(), jpeg.rows.constData() + static_cast<qsizetype>(y) * nRowBytes, static_cast<size_t>(nRowBytes));
        if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) {
            OutputString(QStringLiteral("Error during save: tiff"));
            return false;
        }
    }
    return true;
}

bool AddPage(TIFF *tif, const TImageInfo &page, int nIndex, int nCount, TiffCompression compression)
{
    const int nDpi = GetResolution(page.strResolution);
    bool ok;
    // Only a lower-case ".jpg" suffix counts as JPEG. Every other path is read as BMP.
    if (page.strPath.endsWith(QLatin1String(".jpg"))) {
        JpegRaster jpeg;
        ok = ReadJPEG(page.strPath, jpeg) && AddRawJpeg2Tiff(tif, jpeg, nDpi, nIndex, nCount);
    } else {
        BmpPage bmp;
        ok = ReadBMP(page.strPath, bmp) && AddRawBmp2Tiff(tif, bmp, nDpi, nIndex, nCount, compression);
    }
    // TIFFWriteDirectory ends this page's directory, so the next page's tags start a new one.
    ok = ok && TIFFWriteDirectory(tif);
    if (!ok)
        OutputString(QStringLiteral("add %1 to tiff error").arg(page.strPath));
    return ok;
}

} // namespace

bool TiffCompressionOf(const QString &strWord, TiffCompression &compression)
{
    static const struct {
        const char *pszWord;
        TiffCompression kind;
    } kWords[] = {{"none", TiffCompression::None}, {"deflate", TiffCompression::Deflate}, {"lzw", TiffCompression::Lzw}};
    for (const auto &w : kWords) {
        // Matching is exact and case-sensitive. On false, compression is left as it was.
        if (strWord == QLatin1String(w.pszWord)) {
            compression = w.kind;
            return true;
        }
    }
    return false;
}

bool SaveAllToTiff(const QList<TImageInfo> &pages, const QString &strTarget,
                   const std::function<void(int)> &onPage, const std::atomic<bool> *pCancel,
                   TiffCompression compression)
{
    OutputString(QStringLiteral("saveAsTiff begin."));
    // An empty list fails before any file is created.
    if (pages.isEmpty())
        return false;
    TIFF *tif = OpenForWriting(strTarget);
    if (!tif) {
        OutputString(QStringLiteral("TIFFOpen Error: %1").arg(strTarget));
        return false;
    }
    bool ok = true;
    for (int k = 0; ok && k < pages.size(); ++k) {
        // The cancel flag is checked before each page, so a page that is being written always
        // finishes. onPage is called only for a page that was added.
        ok = !(pCancel && *pCancel) && AddPage(tif, pages[k], k, pages.size(), compression);
        if (ok && onPage)
            onPage(k);
    }
    // The flush runs even after a failure, so libtiff can finish its buffers before the close. Any
    // failed or cancelled file is then deleted.
    ok = TIFFFlush(tif) && ok;
    TIFFClose(tif);
    if (!ok)
        QFile::remove(strTarget);
    OutputString(QStringLiteral("SaveImageToTiff end."));
    return ok;
}

bool SaveAsTiff(const TImageInfo &page, const QString &strTarget, TiffCompression compression)
{
    // With a count of 1, SetCommonTags writes no SubfileType or PageNumber tags.
    return SaveAllToTiff({page}, strTarget, {}, nullptr, compression);
}
