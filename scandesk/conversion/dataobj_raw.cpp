// Raw rows to BMP: the M, C, jotta and A3 families (RawDataToBmp) and the L
// families (RawDataToBmp_L). A page's rows are converted while the engine
// writes them (DataWritten), so that its bitmap is ready soon after the
// hand-over; the data file stays the page's record until then.
#include "dataobj.h"

#include "appglobals.h"
#include "bmpimage.h"
#include "logging.h"
#include "rawpagebuilder.h"
#include "uitext.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace {

bool IsLFamily(int nFamily)
{
    return nFamily == 2 || nFamily == 4 || nFamily == 5 || nFamily == 6;
}

// The device delivers legal colour feeder pages at 600 dpi at half size.
bool DeliveredAtHalfSize(const TScanInfo &si)
{
    if (si.strColor != GetString(14) || si.strSource != GetString(12) || si.strResolution != GetString(20)
        || si.strArea != GetString(27))
        return false;
    const int dw = si.nImageWidth / 2 - si.nReportWidth;
    const int dh = si.nImageHeight / 2 - si.nReportHeight;
    return dw >= 0 && dw <= 25 && dh >= 0 && dh <= 25;
}

// How side back of a raw page becomes its picture: as an L page (margins
// whitened, colour bytes always swapped, no halftone, half-size pages
// doubled) or as a page of the other families.
RawPageLayout LayoutOf(const tagDataHandleInfo &info, bool back)
{
    const TScanInfo &si = info.scanInfo;
    const bool bL = IsLFamily(info.nFamily);
    RawPageLayout layout;
    layout.strData = back ? si.strFileR : si.strFile;
    layout.nWidth = si.nImageWidth;
    layout.nHeight = si.nImageHeight;
    layout.nBits = BitsOfColour(si.strColor);
    layout.nRowBytes = si.nReportWidth * (layout.nBits == 24 ? 3 : 1);
    layout.rules.bRotate180 = si.bRotate180;
    layout.rules.bSwap = bL || info.nFamily == 8;
    layout.rules.bHalftone = !bL && info.bHalftone;
    layout.rules.bDouble = bL && DeliveredAtHalfSize(si);
    layout.rules.nThreshold = info.nThreshold;
    layout.rules.nDpi = GetResolution(si.strResolution);
    if (bL) {
        layout.bMargins = true;
        layout.nSharpLeftLen = si.nSharpLeftLen;
        layout.nSharpTopLen = si.nSharpTopLen;
        layout.nSharpRightLen = si.nSharpRightLen;
        layout.nSharpBottomLen = si.nSharpBottomLen;
    }
    layout.bBlankTest = info.bSkipBlank;
    layout.nRotate = si.nRotate;
    return layout;
}

// Reads the rows after those placed, up to row nUpTo, from the page's source
// into its picture; stops early where the source ends.
void FeedRows(RawPage &page, int nUpTo)
{
    const int nRowBytes = page.layout.nRowBytes;
    // Rows are read a block at a time (about 1 MiB): far fewer reads of a
    // page of tens of megabytes than a row at a time.
    const int nBlockRows = std::max(1, std::min(page.layout.nHeight, (1 << 20) / nRowBytes));
    page.block.resize(static_cast<size_t>(nBlockRows) * static_cast<size_t>(nRowBytes));
    while (page.builder.Rows() < nUpTo) {
        const int nFirst = page.builder.Rows();
        const int nWant = std::min(nBlockRows, nUpTo - nFirst);
        // From the row's own place: a read that ended short leaves nothing behind.
        if (!page.pRows->seek(qint64(nFirst) * nRowBytes))
            return;
        const qint64 nRead = page.pRows->read(reinterpret_cast<char *>(page.block.data()), qint64(nWant) * nRowBytes);
        const int nWhole = nRead > 0 ? static_cast<int>(nRead / nRowBytes) : 0;
        for (int k = 0; k < nWhole; ++k) {
            unsigned char *pRow = page.block.data() + static_cast<size_t>(k) * static_cast<size_t>(nRowBytes);
            if (page.treat)
                page.treat(pRow, nFirst + k);
            page.builder.AddRow(pRow);
        }
        if (nWhole < nWant)
            return;   // the rest has not come (yet)
    }
}

} // namespace

bool DataObj::PageFits(const tagDataHandleInfo &info, int nReportHeight)
{
    const TScanInfo &si = info.scanInfo;
    const qint64 nMax = MaxSide(GetResolution(si.strResolution));
    const auto fits = [nMax](qint64 n) { return n >= 0 && n <= nMax; };
    return si.nImageWidth > 0 && si.nImageHeight > 0 && fits(si.nImageWidth) && fits(si.nImageHeight)
           && fits(si.nReportWidth) && fits(nReportHeight);
}

std::unique_ptr<RawPage> DataObj::BeginRawPage(const tagDataHandleInfo &info, const RawPageLayout &layout,
                                               QIODevice *pRows)
{
    auto page = std::make_unique<RawPage>();
    page->layout = layout;
    if (layout.bMargins) {
        const int nRowPixels = info.scanInfo.nReportWidth;
        page->treat = [this, info, nRowPixels](unsigned char *pRow, int i) { ImgSharp(info, pRow, 1, i, nRowPixels); };
    }
    page->pRows = pRows;
    if (!pRows) {
        page->file.setFileName(layout.strData);
        if (!page->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            OutputString(QStringLiteral("ImageHandle_Raw: srcFile.open false."));
            return nullptr;
        }
        page->pRows = &page->file;
    }
    const QString strBmp = BmpPathOf(layout.strData);
    if (layout.nRotate != 0) {
        // A turn needs the whole picture.
        page->bmp.Create(layout.nWidth, layout.nHeight, layout.nBits);
        page->builder.OpenPicture(layout, page->bmp);
    } else if (!page->builder.OpenFile(layout, strBmp, layout.rules.nDpi)) {
        OutputString(QStringLiteral("ImageHandle_Raw: dstFile.open false"));
        return nullptr;
    }
    return page;
}

void DataObj::DataWritten(QVariant var, QString strFile, qint64 nBytes)
{
    if (var.userType() != qMetaTypeId<tagDataHandleInfo>() || strFile.isEmpty())
        return;
    const tagDataHandleInfo info = var.value<tagDataHandleInfo>();
    const TScanInfo &si = info.scanInfo;
    // Pages placed by their final size (K), turned at the hand-over (A3),
    // coded (JPEG) or turned as a whole are converted at the hand-over.
    if (info.nFamily == 3 || info.nFamily == 8 || info.nDataType != 1 || si.nRotate != 0)
        return;
    if (strFile != si.strFile && strFile != si.strFileR)
        return;
    // Only the sides of the page being written grow: a page left neither
    // handed over nor dropped is given up (its data file still holds it).
    for (auto it = m_growing.begin(); it != m_growing.end();)
        it = it->first == si.strFile || it->first == si.strFileR ? std::next(it) : m_growing.erase(it);
    const RawPageLayout layout = LayoutOf(info, strFile != si.strFile);
    std::unique_ptr<RawPage> &page = m_growing[strFile];
    if (!page) {
        if (layout.nRowBytes <= 0 || !PageFits(info, 0)) {
            m_growing.erase(strFile);   // no rows yet, or a size the hand-over refuses
            return;
        }
        page = BeginRawPage(info, layout, nullptr);
        if (!page) {
            page = std::make_unique<RawPage>();
            page->bStuck = true;
        }
    }
    if (page->layout != layout)
        page->bStuck = true;   // the page changed its mind: converted at the hand-over
    if (!page->bStuck)
        FeedRows(*page, static_cast<int>(std::min<qint64>(layout.nHeight, nBytes / layout.nRowBytes)));
}

void DataObj::DataDiscarded(QString strFile)
{
    m_growing.erase(strFile);   // its unfinished bitmap goes with it
}

bool DataObj::RawDataToBmp(const tagDataHandleInfo &info, bool back, QIODevice *pRows)
{
    const TScanInfo &si = info.scanInfo;
    const RawPageLayout layout = LayoutOf(info, back);
    const int nReceived = back ? si.nReportHeightR : si.nReportHeight;
    // The part converted while the data came in holds when nothing about
    // the page changed since; else it starts again.
    std::unique_ptr<RawPage> page;
    const auto grown = m_growing.find(layout.strData);
    if (grown != m_growing.end()) {
        page = std::move(grown->second);
        m_growing.erase(grown);
        if (page->bStuck || page->layout != layout || pRows)
            page.reset();
    }
    if (!SizesFit(info, nReceived))
        return false;
    if (layout.nRowBytes <= 0) {
        OutputString(QStringLiteral("ConvertRows: page without a row width"));
        return false;
    }
    if (!page)
        page = BeginRawPage(info, layout, pRows);
    if (!page)
        return false;
    FeedRows(*page, std::min(si.nImageHeight, nReceived));
    const QString strBmp = BmpPathOf(layout.strData);
    if (!page->builder.Finish()) {
        OutputString(QStringLiteral("ImageHandle_Raw: dstFile.open false"));
        return false;
    }
    const bool bBlank = layout.bBlankTest && page->builder.IsBlank();
    if (layout.nRotate == 0) {
        Publish(info, strBmp, layout.nWidth, layout.nHeight, bBlank);
        return true;
    }
    page->bmp.Rotate(layout.nRotate);
    return Finish(info, page->bmp, strBmp, bBlank);
}

bool DataObj::RawDataToBmp_L(const tagDataHandleInfo &info)
{
    OutputString(QStringLiteral("DataObj::RawDataToBmp_L()<-----"));
    const bool bDone = RawDataToBmp(info, false);
    OutputString(QStringLiteral("DataObj::RawDataToBmp_L()------>"));
    return bDone;
}
