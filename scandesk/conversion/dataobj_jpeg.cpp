// JPEG pages: decoded in memory, given their margins, gamma and centring,
// then placed like raw rows.
#include "dataobj.h"

#include "appglobals.h"
#include "jpegdecode.h"
#include "logging.h"
#include "pixelroutines.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <limits>

bool DataObj::JpegToRawData(tagDataHandleInfo &info, const QString &strFile, std::vector<unsigned char> &rows)
{
    TScanInfo &si = info.scanInfo;
    const qint64 nMaxSide = MaxSide(GetResolution(si.strResolution));
    QFile file(strFile);
    if (!file.open(QIODevice::ReadOnly)) {
        OutputString(QStringLiteral("JpegToRawData: pInputFile = NULL"));
        return false;
    }
    // Compressed data never exceeds the raw page it stands for.
    const qint64 nLimit = std::min<qint64>(nMaxSide * nMaxSide * 3 + (1 << 20), std::numeric_limits<int>::max());
    if (file.size() > nLimit) {
        OutputString(QStringLiteral("JpegToRawData: file of %1 bytes refused").arg(file.size()));
        return false;
    }
    QByteArray data = file.readAll();
    file.close();

    OutputString(QStringLiteral("uncompress jpeg data BEGIN"));
    const int nBits = BitsOfColour(si.strColor);
    // The samples come out in the order the device coded them, which is the
    // order of its raw rows: the row placement that follows turns them
    // round for the families whose rows need it (3 and 8), and copies the
    // others as they are.
    const JpegPixels pixels = nBits != 24 ? JpegPixels::Grey : JpegPixels::Rgb;
    int w = 0;
    int h = 0;
    const bool bDecoded = DecodeJpeg(reinterpret_cast<const unsigned char *>(data.constData()),
                                     static_cast<size_t>(data.size()), pixels, nMaxSide, rows, w, h);
    memset0(data.data(), 0, static_cast<unsigned long>(data.size()));
    if (!bDecoded) {
        OutputString(QStringLiteral("uncompress jpeg, JPEG code has signaled an error"));
        return false;
    }
    const int n = nBits == 24 ? 3 : 1;
    // Margins and gamma work on the decoder's rows, whatever the device announced.
    ImgSharp(info, rows.data(), h, 0, w);
    ImgGamma(info, h, w, rows.data());
    if (info.bSplit && si.nImageWidth > 0 && si.nImageHeight > 0 && si.nImageWidth <= nMaxSide
        && si.nImageHeight <= nMaxSide) {
        CenterImage(w, h, n, si.nImageWidth, si.nImageHeight, rows);
        w = si.nImageWidth;
        h = si.nImageHeight;
    }
    si.nReportWidth = w;
    si.nReportHeight = h;
    si.nReportHeightR = h;
    OutputString(QStringLiteral("uncompress jpeg data END"));
    return true;
}

bool DataObj::DataHandle_Jpeg(const tagDataHandleInfo &info, bool back)
{
    tagDataHandleInfo page = info;
    const QString &strFile = back ? info.scanInfo.strFileR : info.scanInfo.strFile;
    std::vector<unsigned char> rows;
    bool bDone = false;
    if (JpegToRawData(page, strFile, rows)) {
        QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(rows.data()),
                                                   static_cast<int>(rows.size()));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        bDone = info.nFamily == 3 ? RawDataToBmp_K(page, back, &buffer) : RawDataToBmp(page, back, &buffer);
    }
    memset0(rows.data(), 0, rows.size());
    return bDone;
}
