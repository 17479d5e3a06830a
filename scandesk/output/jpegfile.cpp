// libjpeg compression and decompression with errors returned, never exit().
#include "jpegfile.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>

#include "bmpfile.h"
#include "jpegerrors.h"
#include "logging.h"

namespace {

// Encodes the name the way Qt encodes local file names, so non-ASCII paths reach fopen as they are
// named on disk.
FILE *OpenFile(const QString &strPath, const char *mode)
{
    return fopen(QFile::encodeName(strPath).constData(), mode);
}

// Turns one BMP row into JPEG samples.
void ConvertRow(const BmpPage &bmp, int y, bool bSetBitBlack, unsigned char *out)
{
    // out takes nWidth samples at 8 and 1 bit and 3 x nWidth at 24 bit; SaveAsJpeg sizes it for
    // the largest case.
    const unsigned char *row = bmp.Row(y);
    if (bmp.nBitCount == 24) {
        // BMP rows hold B, G, R while JCS_RGB wants R, G, B, so the first and third bytes swap.
        for (int x = 0; x < bmp.nWidth; ++x) {
            out[3 * x] = row[3 * x + 2];
            out[3 * x + 1] = row[3 * x + 1];
            out[3 * x + 2] = row[3 * x];
        }
    } else if (bmp.nBitCount == 8) {
        memcpy(out, row, static_cast<size_t>(bmp.nWidth));
    } else {
        for (int x = 0; x < bmp.nWidth; ++x) {
            // Bit 7 of each byte is the leftmost pixel: x = 10 reads byte 1, bit 7 - 2 = 5.
            bool bSet = (row[x >> 3] >> (7 - (x & 7))) & 1;
            // A pixel becomes white (255) when its bit differs from bSetBitBlack, so with palette
            // entry 0 white, set bits become black.
            out[x] = (bSet != bSetBitBlack) ? 255 : 0;
        }
    }
}

// The libjpeg part of SaveAsJpeg.
bool CompressRows(FILE *out, const BmpPage &bmp, int nQuality, unsigned char *rowBuf)
{
    // RunJpeg is handed the common struct and the libjpeg steps; what it returns is this
    // function's result.
    jpeg_compress_struct cinfo;
    return RunJpeg(reinterpret_cast<j_common_ptr>(&cinfo), [&] {
        jpeg_create_compress(&cinfo);
        jpeg_stdio_dest(&cinfo, out);
        cinfo.image_width = static_cast<JDIMENSION>(bmp.nWidth);
        cinfo.image_height = static_cast<JDIMENSION>(bmp.nHeight);
        // 1-bit and 8-bit pages both compress as one grey component, since ConvertRow widens 1-bit
        // rows to one byte per pixel.
        cinfo.input_components = bmp.nBitCount == 24 ? 3 : 1;
        cinfo.in_color_space = bmp.nBitCount == 24 ? JCS_RGB : JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, nQuality, TRUE);
        // Density unit 1 means dots per inch in the JFIF header; the horizontal resolution is used
        // for both axes.
        cinfo.density_unit = 1;
        const int nDpi = BmpDensityDpi(bmp.nXPelsPerMeter);
        cinfo.X_density = static_cast<UINT16>(nDpi);
        cinfo.Y_density = static_cast<UINT16>(nDpi);
        jpeg_start_compress(&cinfo, TRUE);
        // The first byte of palette entry 0 is its blue; 0xFF there is taken to mean index 0 is
        // white. Without a palette, set bits come out white.
        const bool bSetBitBlack = !bmp.palette.isEmpty() && static_cast<unsigned char>(bmp.palette[0]) == 0xFF;
        // next_scanline advances with each write, so it serves as the BMP row index, top first.
        while (cinfo.next_scanline < cinfo.image_height) {
            ConvertRow(bmp, static_cast<int>(cinfo.next_scanline), bSetBitBlack, rowBuf);
            JSAMPROW rows[1] = {rowBuf};
            jpeg_write_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_compress(&cinfo);
        return true;
    });
}

// Header (and, with pixels, the rows) of a JPEG file.
bool Decompress(FILE *in, JpegRaster &pixels, bool bHeaderOnly)
{
    jpeg_decompress_struct cinfo;
    return RunJpeg(reinterpret_cast<j_common_ptr>(&cinfo), [&] {
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, in);
        jpeg_read_header(&cinfo, TRUE);
        pixels.nWidth = static_cast<int>(cinfo.image_width);
        pixels.nHeight = static_cast<int>(cinfo.image_height);
        // Any component count other than one is asked for as RGB.
        pixels.nComponents = cinfo.num_components == 1 ? 1 : 3;
        // Density is kept only when stated in dots per inch; otherwise the fields stay 0.
        if (cinfo.density_unit == 1) {
            pixels.nDensityX = cinfo.X_density;
            pixels.nDensityY = cinfo.Y_density;
        }
        if (bHeaderOnly)
            return true;
        // A header may claim any size; no page of ours comes near a gigabyte.
        const quint64 nBytes = static_cast<quint64>(cinfo.image_width) * cinfo.image_height * static_cast<quint64>(pixels.nComponents);
        if (nBytes > (1u << 30))
            return false;
        cinfo.out_color_space = pixels.nComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t nRowBytes = static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
        // Rows are packed without padding, output_width x output_components bytes each.
        pixels.rows.resize(static_cast<int>(nRowBytes * cinfo.output_height));
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(pixels.rows.data()) + nRowBytes * cinfo.output_scanline};
            jpeg_read_scanlines(&cinfo, rows, 1);
        }
        jpeg_finish_decompress(&cinfo);
        return true;
    });
}

// pixels changes only on success, and the file is closed on every path once it is open.
bool ReadJpegFile(const QString &strPath, JpegRaster &pixels, bool bHeaderOnly)
{
    FILE *in = OpenFile(strPath, "rb");
    if (!in)
        return false;
    JpegRaster out;
    bool ok = Decompress(in, out, bHeaderOnly);
    fclose(in);
    if (ok)
        pixels = out;
    return ok;
}

} // namespace

bool SaveAsJpeg(const QString &strBmpPath, const QString &strJpegPath, int nQuality)
{
    OutputString(QStringLiteral("SaveImageToJpeg begin."));
    BmpPage bmp;
    if (!ReadBMP(strBmpPath, bmp)) {
        OutputString(QStringLiteral("srcFile.open false"));
        return false;
    }
    FILE *out = OpenFile(strJpegPath, "wb");
    if (!out) {
        OutputString(QStringLiteral("open jpeg file = NULL"));
        return false;
    }
    // Three bytes per pixel covers every depth ConvertRow produces.
    QByteArray rowBuf(bmp.nWidth * 3, '\0');
    bool ok = CompressRows(out, bmp, nQuality, reinterpret_cast<unsigned char *>(rowBuf.data()));
    // A stream error or a failed close also counts as failure, and the partial JPEG is then
    // removed.
    ok = !ferror(out) && ok;
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        QFile::remove(strJpegPath);
        OutputString(QStringLiteral("block.isEmpty"));
        return false;
    }
    OutputString(QStringLiteral("SaveImageToJpeg end."));
    return true;
}

bool GetJpegSize(const QString &strPath, int &nWidth, int &nHeight, int &nComponents, qint64 &nLength)
{
    JpegRaster header;
    if (!ReadJpegFile(strPath, header, true))
        return false;
    nWidth = header.nWidth;
    nHeight = header.nHeight;
    nComponents = header.nComponents;
    nLength = QFileInfo(strPath).size();
    // A zero-length file is refused even when its header parsed.
    return nLength > 0;
}

bool ReadJPEG(const QString &strPath, JpegRaster &pixels)
{
    return ReadJpegFile(strPath, pixels, false);
}

bool JpegToBmp(const QString &strJpegPath, const QString &strBmpPath, int nDpi)
{
    JpegRaster jpeg;
    if (!ReadJPEG(strJpegPath, jpeg))
        return false;
    // Grey JPEGs become 8-bit BMPs with the grey palette NewBmp adds, and colour JPEGs become
    // 24-bit.
    BmpPage bmp = NewBmp(jpeg.nWidth, jpeg.nHeight, jpeg.nComponents == 1 ? 8 : 24, nDpi);
    const int nRowBytes = jpeg.nWidth * jpeg.nComponents;
    for (int y = 0; y < bmp.nHeight; ++y) {
        const unsigned char *src = reinterpret_cast<const unsigned char *>(jpeg.rows.constData()) + static_cast<qsizetype>(y) * nRowBytes;
        unsigned char *dst = bmp.Row(y);
        if (jpeg.nComponents == 1) {
            memcpy(dst, src, static_cast<size_t>(nRowBytes));
        } else {
            // RGB goes back to the BMP's B, G, R order.
            for (int x = 0; x < jpeg.nWidth; ++x) {
                dst[3 * x] = src[3 * x + 2];
                dst[3 * x + 1] = src[3 * x + 1];
                dst[3 * x + 2] = src[3 * x];
            }
        }
    }
    return WriteBMP(strBmpPath, bmp);
}
