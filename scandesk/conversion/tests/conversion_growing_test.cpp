// Raw pages converted while their data files grow, as the engine writes them:
// the bitmap is the one a conversion of the finished file makes.
#include "conversion_fixture.h"

#include "uitext.h"

#include <QFile>

#include <functional>

namespace {

// Bytes of no pattern a placement mistake could hide in.
QByteArray Noise(int n, unsigned nSeed)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) {
        nSeed = nSeed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(nSeed >> 16);
    }
    return bytes;
}

QByteArray ReadAll(const QString &strPath)
{
    QFile file(strPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One data file of a page and the data the device sends for it.
struct Side {
    Side(const QString &strPath, const QByteArray &bytes) : strFile(strPath), data(bytes), file(strPath) {}
    QString strFile;
    QByteArray data;
    QFile file;
};

} // namespace

class GrowingPageTest : public ConversionTest {
protected:
    // Writes the sides' data in pieces of nPiece bytes, a piece of each side
    // in turn, and tells obj of every piece as the engine does, with the
    // page record as it stood then.
    static void Feed(DataObj &obj, const tagDataHandleInfo &record, std::vector<Side *> sides, int nPiece)
    {
        for (Side *pSide : sides)
            ASSERT_TRUE(pSide->file.open(QIODevice::WriteOnly));
        for (int at = 0;; at += nPiece) {
            bool bMore = false;
            for (Side *pSide : sides) {
                if (at >= pSide->data.size())
                    continue;
                bMore = true;
                pSide->file.write(pSide->data.mid(at, nPiece));
                pSide->file.flush();
                obj.DataWritten(QVariant::fromValue(record), pSide->strFile, pSide->file.pos());
            }
            if (!bMore)
                break;
        }
        for (Side *pSide : sides)
            pSide->file.close();
    }

    QString DataPath(const char *pszName) const { return m_dir.filePath(QLatin1String(pszName) + QStringLiteral(".dat")); }
};

TEST_F(GrowingPageTest, PagesFedAsTheyArriveMatchTheOneMadeAtTheHandOver)
{
    const struct Case {
        const char *pszName;
        int nFamily;
        int nColour;      // UI text
        int w, h;
        int nRowPixels;   // as delivered
        int nRows;        // received
        int nPiece;       // bytes per write
        bool bDuplex;
        std::function<void(tagDataHandleInfo &)> adjust;   // the rest of the page record
        std::function<void(tagDataHandleInfo &)> during;   // how the record stood while the data came
    } cases[] = {
        // Pieces that end inside a row, rows wider than the picture.
        {"colour", 1, 14, 101, 90, 103, 90, 1000, false, nullptr, nullptr},
        {"turned by half", 1, 14, 64, 70, 64, 70, 4096, false,
         [](tagDataHandleInfo &i) { i.scanInfo.bRotate180 = true; }, nullptr},
        // Fewer rows than the picture, in pieces larger than a window.
        {"grey, cut short", 0, 15, 1500, 1200, 1500, 1000, 700000, false, nullptr, nullptr},
        {"halftone", 11, 16, 77, 50, 77, 50, 333, false, [](tagDataHandleInfo &i) { i.bHalftone = true; }, nullptr},
        // The fronts and backs interleaved, the back turned.
        {"two-sided", 1, 14, 40, 30, 40, 30, 500, true,
         [](tagDataHandleInfo &i) { i.scanInfo.bRotate180 = true; }, nullptr},
        {"L margins", 4, 14, 50, 40, 52, 40, 999, false,
         [](tagDataHandleInfo &i) {
             i.scanInfo.nSharpLeftLen = 3;
             i.scanInfo.nSharpTopLen = 2;
             i.scanInfo.nSharpRightLen = 4;
             i.scanInfo.nSharpBottomLen = 5;
         },
         nullptr},
        // Known for half size only from the rows received at the end.
        {"L half size", 4, 14, 60, 44, 29, 21, 300, false,
         [](tagDataHandleInfo &i) {
             i.scanInfo.strSource = GetString(12);
             i.scanInfo.strResolution = GetString(20);
             i.scanInfo.strArea = GetString(27);
         },
         [](tagDataHandleInfo &i) { i.scanInfo.nReportHeight = i.scanInfo.nImageHeight; }},
        // The record changed at the hand-over: the page is made again.
        {"turned at the hand-over", 1, 15, 30, 20, 30, 20, 100, false,
         [](tagDataHandleInfo &i) { i.scanInfo.bRotate180 = true; },
         [](tagDataHandleInfo &i) { i.scanInfo.bRotate180 = false; }},
        {"rotated when finished", 1, 14, 30, 20, 30, 20, 100, false,
         [](tagDataHandleInfo &i) { i.scanInfo.nRotate = 1; }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        const int nBytes = c.nRowPixels * (c.nColour == 14 ? 3 : 1) * c.nRows;
        Side front(DataPath("grown_001"), Noise(nBytes, 1));
        Side back(DataPath("grown_002"), Noise(nBytes, 2));
        tagDataHandleInfo info = Page(c.nFamily, c.nColour, c.w, c.h);
        info.scanInfo.nReportWidth = c.nRowPixels;
        info.scanInfo.nReportHeight = info.scanInfo.nReportHeightR = c.nRows;
        info.scanInfo.strFile = front.strFile;
        info.bDuplex = c.bDuplex;
        if (c.bDuplex)
            info.scanInfo.strFileR = back.strFile;
        if (c.adjust)
            c.adjust(info);
        tagDataHandleInfo during = info;
        if (c.during)
            c.during(during);

        Converted grown;
        {
            DataObj obj;
            QObject::connect(&obj, &DataObj::AddImage_sig,
                             [&](const QVariant &v) { grown.pages.push_back(v.value<tagTImageInfo>()); });
            std::vector<Side *> sides{&front};
            if (c.bDuplex)
                sides.push_back(&back);
            Feed(obj, during, sides, c.nPiece);
            obj.DataHandle(QVariant::fromValue(info));
        }
        QStringList expectedFiles{QStringLiteral("grown_001.bmp")};
        if (c.bDuplex)
            expectedFiles << QStringLiteral("grown_002.bmp");
        EXPECT_EQ(Files(), expectedFiles);   // the data files are gone, no temporary stays
        ASSERT_EQ(grown.pages.size(), c.bDuplex ? 2u : 1u);

        // The same data converted at the hand-over only.
        tagDataHandleInfo whole = info;
        whole.scanInfo.strFile = WriteData(front.data, QStringLiteral("whole_001"));
        if (c.bDuplex)
            whole.scanInfo.strFileR = WriteData(back.data, QStringLiteral("whole_002"));
        const Converted once = Convert(whole);
        ASSERT_EQ(once.pages.size(), grown.pages.size());
        for (size_t k = 0; k < once.pages.size(); ++k) {
            EXPECT_EQ(grown.pages[k].nWidth, once.pages[k].nWidth);
            EXPECT_EQ(grown.pages[k].nHeight, once.pages[k].nHeight);
            const QByteArray bytes = ReadAll(grown.pages[k].strPath);
            EXPECT_FALSE(bytes.isEmpty());
            EXPECT_TRUE(bytes == ReadAll(once.pages[k].strPath)) << "side " << k;
            QFile::remove(grown.pages[k].strPath);
            QFile::remove(once.pages[k].strPath);
        }
    }
}

TEST_F(GrowingPageTest, BlankPagesAreFoundFromTheRowsAsTheyCame)
{
    const struct {
        char value;
        int nKeep;
    } cases[] = {{char(250), 0}, {char(20), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.value));
        Side side(DataPath("blank_001"), QByteArray(60 * 40 * 3, c.value));
        tagDataHandleInfo info = Page(1, 14, 60, 40);
        info.bSkipBlank = true;
        info.scanInfo.strFile = side.strFile;
        Converted out;
        DataObj obj;
        QObject::connect(&obj, &DataObj::AddImage_sig,
                         [&](const QVariant &v) { out.pages.push_back(v.value<tagTImageInfo>()); });
        QObject::connect(&obj, &DataObj::SendEmpty_sig, [&] { ++out.nEmpty; });
        Feed(obj, info, {&side}, 1000);
        obj.DataHandle(QVariant::fromValue(info));
        ASSERT_EQ(out.pages.size(), 1u);
        EXPECT_EQ(out.pages[0].bKeep, c.nKeep);
        EXPECT_EQ(out.nEmpty, 1 - c.nKeep);
        QFile::remove(out.pages[0].strPath);
    }
}

TEST_F(GrowingPageTest, ADroppedOrForsakenPageLeavesNoBitmapBehind)
{
    Side side(DataPath("dropped_001"), Noise(50 * 40 * 3, 3));
    tagDataHandleInfo info = Page(1, 14, 50, 40);
    info.scanInfo.strFile = side.strFile;
    Converted out;
    DataObj obj;
    QObject::connect(&obj, &DataObj::AddImage_sig, [&](const QVariant &) { out.pages.emplace_back(); });
    side.data.truncate(side.data.size() / 2);
    Feed(obj, info, {&side}, 700);
    EXPECT_EQ(Files().size(), 2);   // the data file and the bitmap begun beside it
    QFile::remove(side.strFile);
    obj.DataDiscarded(side.strFile);
    EXPECT_EQ(Files(), QStringList());

    // A page the engine neither hands over nor drops: the next page's data
    // gives up its bitmap, and the next page comes out whole.
    Side forsaken(DataPath("forsaken_001"), Noise(50 * 40 * 3, 4));
    forsaken.data.truncate(forsaken.data.size() / 2);
    info.scanInfo.strFile = forsaken.strFile;
    Feed(obj, info, {&forsaken}, 700);
    Side next(DataPath("next_002"), Noise(50 * 40 * 3, 5));
    info.scanInfo.strFile = next.strFile;
    Feed(obj, info, {&next}, 700);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("forsaken_001.dat"), QStringLiteral("next_002.bmp.part"),
                                    QStringLiteral("next_002.dat")}));
    EXPECT_TRUE(out.pages.empty());
    obj.DataHandle(QVariant::fromValue(info));
    EXPECT_EQ(out.pages.size(), 1u);
}
