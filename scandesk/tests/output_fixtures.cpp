/*
 * Builds the inputs for the save-output tests and reads back what they produce. Pictures drawn
 * with QPainter by TextChart or ColourBlocks become page BMPs through WritePage, which also
 * returns the TImageInfo record that RunBatch feeds to a SaveBatch. RunBatch waits for that
 * batch's finished_sig and copies the signal's arguments into a BatchOutcome. PdfPages, ZipEntries
 * and MeanDifference then inspect the written files. The display texts of each record come from
 * GetString, so they compare equal to the strings the application itself shows.
 */
#include "output_fixtures.h"

#include <QColor>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QSignalSpy>

#include <unzip.h>

#include "bmpfile.h"
#include "appglobals.h"
#include "uitext.h"

namespace {

QString ResolutionText(int nDpi)
{
    // An unlisted resolution falls back to string 19, the text for 300; for example, 400 dpi
    // yields string 19.
    static const struct { int nDpi, nText; } kTexts[] = {{75, 17}, {150, 18}, {300, 19}, {600, 20}, {200, 176}};
    for (const auto &t : kTexts) {
        if (t.nDpi == nDpi)
            return GetString(t.nText);
    }
    return GetString(19);
}

} // namespace

TImageInfo WritePage(const QString &strPath, const QImage &image, int nBitCount, int nDpi)
{
    BmpPage bmp = NewBmp(image.width(), image.height(), nBitCount, nDpi);
    // The 1-bit palette holds two four-byte BGRx entries: index 0 is black and index 1 is white.
    if (nBitCount == 1)
        bmp.palette = QByteArray("\0\0\0\0\xff\xff\xff\0", 8);
    for (int y = 0; y < image.height(); ++y) {
        unsigned char *row = bmp.Row(y);
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (nBitCount == 24) {
                // BMP rows store blue, green, red in that order.
                row[3 * x] = static_cast<unsigned char>(qBlue(c));
                row[3 * x + 1] = static_cast<unsigned char>(qGreen(c));
                row[3 * x + 2] = static_cast<unsigned char>(qRed(c));
            } else if (nBitCount == 8) {
                row[x] = static_cast<unsigned char>(qGray(c));
            } else if (qGray(c) >= 128) {
                // Bits run from the most significant end: pixel x lands in byte x >> 3 under mask
                // 0x80 >> (x & 7), so x = 10 goes to byte 1 with mask 0x20. Only light pixels
                // (gray 128 or more) set their bit, which selects the white palette entry.
                row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
            }
        }
    }
    EXPECT_TRUE(WriteBMP(strPath, bmp));
    TImageInfo page;
    page.strPath = strPath;
    // The colour text is 14 for 24 bits, 15 for 8 and 16 for 1.
    page.strColor = GetString(nBitCount == 24 ? 14 : nBitCount == 8 ? 15 : 16);
    page.strResolution = ResolutionText(nDpi);
    page.strSource = GetString(11);
    page.nWidth = image.width();
    page.nHeight = image.height();
    page.nDpi = static_cast<unsigned>(nDpi);
    return page;
}

QImage TextChart(int nWidth, int nHeight, const QStringList &lines, int nPixelSize)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font(QStringLiteral("WenQuanYi Micro Hei"));
    font.setPixelSize(nPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // Baselines step by twice the pixel size from a left margin of one pixel size; with size 40
    // they fall at 80, 160 and so on. Lines below the image are clipped.
    int y = nPixelSize * 2;
    for (const QString &line : lines) {
        painter.drawText(nPixelSize, y, line);
        y += nPixelSize * 2;
    }
    return image;
}

QImage ColourBlocks(int nWidth, int nHeight)
{
    QImage image(nWidth, nHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, nWidth / 3, nHeight / 2, QColor(255, 0, 0));
    painter.fillRect(nWidth / 3, 0, nWidth / 3, nHeight / 2, QColor(0, 255, 0));
    // The blue block's width is nWidth - 2 * nWidth / 3, so it reaches the right edge despite
    // integer division. For a width of 100 it is 34 pixels wide, starting at 66.
    painter.fillRect(2 * nWidth / 3, nHeight / 2, nWidth - 2 * nWidth / 3, nHeight / 2, QColor(0, 0, 255));
    return image;
}

int PdfPages(const QString &strPdf)
{
    QByteArray out;
    // A non-zero exit from qpdf gives -1. Output that is not a number gives 0 through toInt.
    if (RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), strPdf}, &out) != 0)
        return -1;
    return out.trimmed().toInt();
}

double MeanDifference(const QImage &a, const QImage &b)
{
    // Once the sizes are equal, checking only a for null covers both images. 255 is the largest
    // possible mean.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double fSum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            // Each pixel contributes the average of its three channel differences, and alpha is
            // ignored.
            fSum += (qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q))) / 3.0;
        }
    }
    return fSum / (static_cast<double>(a.width()) * a.height());
}

BatchOutcome RunBatch(const SaveChoice &choice, const QList<TImageInfo> &pages, SavePrompter &prompter,
                      bool bPushScan, int nTimeoutMs)
{
    BatchOutcome outcome;
    SaveBatch batch(&prompter, g_strDataPath);
    // Both spies are attached before Start, so signals emitted during Start are not missed.
    QSignalSpy done(&batch, &SaveBatch::finished_sig);
    QSignalSpy progress(&batch, &SaveBatch::progress_sig);
    outcome.nStart = batch.Start(choice, pages, bPushScan);
    // When Start does not return Started, the outcome keeps nResult 0 and empty lists.
    if (outcome.nStart != SaveBatch::Started)
        return outcome;
    EXPECT_TRUE(WaitForSignals(done, 1, nTimeoutMs));
    if (done.isEmpty())
        return outcome;
    // Argument 0 of finished_sig is the result, 2 the saved list and 3 the written list; argument
    // 1 is not read.
    outcome.nResult = done[0][0].toInt();
    outcome.saved = done[0][2].toStringList();
    outcome.written = done[0][3].toStringList();
    outcome.nProgress = progress.count();
    return outcome;
}

QStringList ZipEntries(const QString &strZip, QList<QByteArray> *pContents)
{
    QStringList names;
    unzFile zf = unzOpen64(QFile::encodeName(strZip).constData());
    if (!zf)
        return names;
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
        char name[1024];
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(zf, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        names << QString::fromUtf8(name);
        if (pContents) {
            QByteArray data(static_cast<int>(info.uncompressed_size), '\0');
            if (unzOpenCurrentFile(zf) == UNZ_OK) {
                // An empty entry skips the read. A short read clears the buffer, so each entry
                // still appends one array and pContents stays aligned with names.
                const int n = data.isEmpty() ? 0 : unzReadCurrentFile(zf, data.data(), static_cast<unsigned>(data.size()));
                unzCloseCurrentFile(zf);
                if (n != data.size())
                    data.clear();
            }
            pContents->append(data);
        }
    }
    unzClose(zf);
    return names;
}
