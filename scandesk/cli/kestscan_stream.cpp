/*
 * Turns a scanned BMP page into the stream format: one header line with width, height, depth,
 * channels, bytes per line and dpi, then the raw rows, top row first. StreamPage loads the BMP and
 * deletes it at once, so the file is gone whether the page is then written or not. Pages that are
 * not RGB are converted to 8-bit grey; when the depth is 1, PackLineart packs each grey row into
 * bits before it is written.
 */
#include "kestscan_stream.h"

#include <QByteArray>
#include <QFile>
#include <QImage>

#include "kest_fdio.h"
#include "uitext.h"

namespace {
// One row of 1-bit pixels, most significant bit first, 1 for black.
void PackLineart(const uchar *pGrey, int nWidth, QByteArray &row)
{
    // Bits are only ORed in below, so the shared row buffer must be cleared first, or black pixels
    // from the previous row would carry over.
    row.fill('\0');
    for (int x = 0; x < nWidth; ++x) {
        // Grey values below 128 count as black. For example, x = 10 goes into byte 1 with the mask
        // 0x80 >> 2 = 0x20.
        if (pGrey[x] < 128)
            row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
    }
}
} // namespace

bool StreamPage(int nFd, const QString &strBmp, const QString &strColor, int nDpi)
{
    QImage image(strBmp);
    // The file is removed before the null check, so a page that cannot be read leaves no BMP
    // behind.
    QFile::remove(strBmp);
    if (image.isNull())
        return false;
    int nChannels = 1;
    int nDepth = 8;
    // Only the text GetString(14) gives three-channel RGB. Every other colour text becomes grey,
    // and only GetString(15) keeps 8 bits.
    if (strColor == GetString(14)) {
        image = image.convertToFormat(QImage::Format_RGB888);
        nChannels = 3;
    } else {
        image = image.convertToFormat(QImage::Format_Grayscale8);
        if (strColor != GetString(15))
            nDepth = 1;
    }
    const int nWidth = image.width();
    // Rounds up to whole bytes. A width of 10 at 1 bit gives (10 + 7) / 8 = 2 bytes; a width of 10
    // in RGB gives (240 + 7) / 8 = 30 bytes.
    const int nBytesPerLine = (nWidth * nChannels * nDepth + 7) / 8;
    const QByteArray header = QStringLiteral("kest-page %1 %2 %3 %4 %5 %6\n")
                                  .arg(nWidth)
                                  .arg(image.height())
                                  .arg(nDepth)
                                  .arg(nChannels)
                                  .arg(nBytesPerLine)
                                  .arg(nDpi)
                                  .toLatin1();
    if (!kest_write_all(nFd, header.constData(), static_cast<size_t>(header.size())))
        return false;
    QByteArray packed(nBytesPerLine, '\0');
    for (int y = 0; y < image.height(); ++y) {
        const uchar *pRow = image.constScanLine(y);
        if (nDepth == 1) {
            PackLineart(pRow, nWidth, packed);
            pRow = reinterpret_cast<const uchar *>(packed.constData());
        }
        // Only nBytesPerLine bytes are sent, so the padding that QImage adds to align each
        // scanline to 32 bits is not written.
        if (!kest_write_all(nFd, pRow, static_cast<size_t>(nBytesPerLine)))
            return false;
    }
    return true;
}

QString StreamFormatHelp()
{
    return QStringLiteral(
        "With --stream, no files are written: each page side goes to standard output as soon as\n"
        "it is converted, as one header line\n"
        "    kest-page WIDTH HEIGHT DEPTH CHANNELS BYTES_PER_LINE DPI\\n\n"
        "followed by HEIGHT rows of BYTES_PER_LINE bytes, top row first: colour 3 channels of\n"
        "8 bits (R, G, B), grey 1 channel of 8 bits, bw 1 bit per pixel (most significant bit\n"
        "first, 1 for black). The stream ends after the last page; the exit status tells how\n"
        "the job ended. The job's raw data stays in a private folder under $TMPDIR, removed\n"
        "when kest-scan ends, also on SIGTERM (which stops the job) or when the reader goes away.\n\n");
}
