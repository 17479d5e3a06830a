// DataObj: dispatch of pages by family and data type, the bounds of page
// sizes, the margin and gamma treatment of decoded rows, and the hand-over of
// finished bitmaps.
#include "dataobj.h"

#include "adjustcolor.h"
#include "bmpimage.h"
#include "appglobals.h"
#include "logging.h"
#include "pagemargins.h"
#include "scanobj.h"
#include "uitext.h"

#include <QFile>

#include <functional>
#include <new>

DataObj::DataObj(QObject *parent) : QObject(parent)
{
    // The types are registered at construction so that queued signals can carry them.
    RegisterTypes();
}

void DataObj::RegisterTypes()
{
    qRegisterMetaType<tagDataHandleInfo>("DataHandleInfo");
    qRegisterMetaType<tagTImageInfo>("TImageInfo");
}

void DataObj::ConnectEngine(ScanObj *pEngine)
{
    connect(pEngine, &ScanObj::DataWritten_sig, this, &DataObj::DataWritten);
    connect(pEngine, &ScanObj::DataHandle_sig, this, &DataObj::DataHandle);
    connect(pEngine, &ScanObj::DataDiscarded_sig, this, &DataObj::DataDiscarded);
}

qint64 DataObj::MaxSide(int nDpi)
{
    // The long side of A3 (19842 / 1200 inch) and one inch more for padding
    // and over-scan.
    return (19842 + 1200) * static_cast<qint64>(nDpi) / 1200;
}

QIODevice *OpenRows(QFile &src, QIODevice *pRows)
{
    // A given device is used as it is. Otherwise src is opened read-only, so the returned pointer
    // is valid only while src lives.
    if (pRows)
        return pRows;
    if (src.open(QIODevice::ReadOnly))
        return &src;
    OutputString(QStringLiteral("ImageHandle_Raw: srcFile.open false."));
    return nullptr;
}

bool DataObj::SizesFit(const tagDataHandleInfo &info, int nReportHeight) const
{
    if (PageFits(info, nReportHeight))
        return true;
    const TScanInfo &si = info.scanInfo;
    OutputString(QStringLiteral("page size refused: %1 x %2, delivered %3 x %4")
                     .arg(si.nImageWidth).arg(si.nImageHeight).arg(si.nReportWidth).arg(nReportHeight));
    return false;
}

void DataObj::DataHandle(QVariant var)
{
    tagDataHandleInfo info;
    // Any other payload sets data type 0 and 0 bytes per pixel.
    if (var.userType() == qMetaTypeId<tagDataHandleInfo>()) {
        info = var.value<tagDataHandleInfo>();
    } else {
        info.nDataType = 0;
        info.scanInfo.nBytesPerPixel = 0;
    }

    // Runs the conversion of one side. An allocation failure is logged and counts as a failure.
    // The side's data file is removed whether or not the conversion succeeded, and a failure emits
    // the file name.
    const auto side = [this](const QString &strFile, const std::function<bool()> &convert) {
        bool bDone = false;
        try {
            bDone = convert();
        } catch (const std::bad_alloc &) {
            OutputString(QStringLiteral("DataHandle: no memory for the page"));
        }
        // The page is either converted or lost: its data never stays behind.
        if (!strFile.isEmpty() && QFile::exists(strFile))
            RemoveFile(strFile);
        if (!bDone)
            emit ConvertFailed_sig(strFile);
    };

    const TScanInfo &si = info.scanInfo;
    // Families 2, 4, 5 and 6 are converted once, front side only; the duplex loop below is not
    // reached for them.
    switch (info.nFamily) {
    case 2:
    case 4:
    case 5:
    case 6:
        side(si.strFile, [&] { return RawDataToBmp_L(info); });
        return;
    default:
        break;
    }
    // Data type 2 is decoded as JPEG. Family 3 uses the K placement, and every other family goes
    // to RawDataToBmp.
    const bool bJpeg = info.nDataType == 2;
    const bool bK = info.nFamily == 3;
    // The front side comes first; the back side follows only when bDuplex is set.
    for (const bool back : {false, true}) {
        if (back && !info.bDuplex)
            break;
        side(back ? si.strFileR : si.strFile, [&] {
            if (bJpeg)
                return DataHandle_Jpeg(info, back);
            return bK ? RawDataToBmp_K(info, back) : RawDataToBmp(info, back);
        });
    }
}

void DataObj::ImgSharp(const tagDataHandleInfo &info, unsigned char *pData, int nRows, int nFirstRow,
                       int nRowPixels)
{
    const TScanInfo &si = info.scanInfo;
    // Raw pages call this one row at a time, so the margin lengths are logged only once, at row 0.
    if (nFirstRow == 0)
        OutputString(QStringLiteral("ImgSharp: nSharpTopLen = %1, nSharpBottomLen = %2, nSharpLeftLen = %3, "
                                    "nSharpRightLen = %4")
                         .arg(si.nSharpTopLen).arg(si.nSharpBottomLen).arg(si.nSharpLeftLen).arg(si.nSharpRightLen));
    // Colour text GetString(14) means 3 bytes per pixel (24 bits); every other mode means 1.
    WhitenMargins(si, si.strColor == GetString(14) ? 3 : 1, nRowPixels, pData, nRows, nFirstRow);
}

void DataObj::ImgGamma(const tagDataHandleInfo &info, int nRows, int nRowPixels, unsigned char *pData)
{
    // The gamma is nGamma / 10, so 10 means 1.0 and the rows are left unchanged.
    if (info.nGamma == 10)
        return;
    // Values outside 1..99 fall back to 1.8; for example 22 gives 2.2.
    double g = info.nGamma < 1 || info.nGamma > 99 ? 1.8 : info.nGamma / 10.0;
    const QString &strColor = info.scanInfo.strColor;
    int nBits = 8;
    // GetString(14) is treated as 24 bits and GetString(15) as 8 bits with gamma g. Any other mode
    // forces g to 1.0.
    if (strColor == GetString(14))
        nBits = 24;
    else if (strColor != GetString(15))
        g = 1.0;
    // Rows are taken as unpadded: nRowPixels * nBits / 8 bytes each.
    const ST_Img img = {nRows, nRowPixels * nBits / 8, nRowPixels, nBits};
    AdjustColor().adjustgamma(img, pData, g);
}

bool DataObj::Finish(const tagDataHandleInfo &info, BmpImage &bmp, const QString &strBmp, bool bBlank)
{
    // When the save fails, nothing is published and the pixels are kept.
    if (!bmp.Save(strBmp, GetResolution(info.scanInfo.strResolution))) {
        OutputString(QStringLiteral("ImageHandle_Raw: dstFile.open false"));
        return false;
    }
    Publish(info, strBmp, bmp.Width(), bmp.Height(), bBlank);
    // The pixels are released only once the file exists and the page has been published.
    bmp.Clear();
    return true;
}

void DataObj::Publish(const tagDataHandleInfo &info, const QString &strBmp, int w, int h, bool bBlank)
{
    const TScanInfo &si = info.scanInfo;
    tagTImageInfo entry;
    entry.strPath = strBmp;
    entry.strSource = si.strSource;
    entry.strColor = si.strColor;
    entry.strResolution = si.strResolution;
    entry.strArea = si.strArea;
    entry.nDpi = static_cast<quint32>(si.nDpi);
    entry.nInsertPage = info.nPageNo;
    // A blank page is marked bKeep = 0, and SendEmpty_sig is emitted before AddImage_sig.
    entry.bKeep = bBlank ? 0 : 1;
    entry.nWidth = w;
    entry.nHeight = h;
    if (bBlank)
        emit SendEmpty_sig();
    emit AddImage_sig(QVariant::fromValue(entry));
}

QString BmpPathOf(const QString &strData)
{
    QString strPath = strData;
    // Only a trailing ".dat" is removed; for example "a.raw" becomes "a.raw.bmp".
    if (strPath.endsWith(QLatin1String(".dat")))
        strPath.chop(4);
    return strPath + QStringLiteral(".bmp");
}

int BitsOfColour(const QString &strColor)
{
    // Any colour text other than these two gets 1 bit.
    if (strColor == GetString(14))
        return 24;
    return strColor == GetString(15) ? 8 : 1;
}
