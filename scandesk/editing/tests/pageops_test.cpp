// Each editing operation on 1-, 8- and 24-bit pages of odd widths against a
// reference made with Qt's image functions or by the operation's formulas.
#include "bmpfixture.h"
#include "imageprocessutil.h"
#include "pageedit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTransform>
#include <QtEndian>

#include <cmath>

#include <gtest/gtest.h>

namespace {
const int kDepths[] = {1, 8, 24};

// Fixture with its own temporary folder. Page writes a bitmap there, and the counter gives each
// call a new file name.
class PageOpsTest : public ::testing::Test {
protected:
    QString Page(int nBits, int nWidth, int nHeight, unsigned int nSeed = 7)
    {
        const QString strPath = m_dir.path() + QStringLiteral("/2026-12-13-10:00:00_%1.bmp").arg(m_nPages++);
        EXPECT_TRUE(WritePageBmp(strPath, nBits, nWidth, nHeight, nSeed));
        return strPath;
    }
    // Nothing but the pages and their wipe backups remains in the folder.
    void ExpectNoTemporaries()
    {
        for (const QString &strName : QDir(m_dir.path()).entryList(QDir::Files)) {
            EXPECT_FALSE(strName.endsWith(QStringLiteral(".bmp_crop.bmp")) || strName.endsWith(QStringLiteral(".bmp_rote.bmp")) ||
                         strName.endsWith(QStringLiteral(".bmp_Straighten.bmp")))
                << qPrintable(strName);
        }
    }
    QTemporaryDir m_dir;
    int m_nPages = 0;
};

// Reads a little-endian 32-bit header field at a byte offset of the file.
quint32 Field32(const QByteArray &bmp, int nOffset) { return qFromLittleEndian<quint32>(bmp.constData() + nOffset); }

// Bytes per stored row, rounded up to a multiple of 4. For example, 17 pixels at 24 bits take 51
// bytes and pad to 52; 13 pixels at 1 bit take 2 bytes and pad to 4.
int Stride(int nWidth, int nBits) { return ((nWidth * nBits + 7) / 8 + 3) / 4 * 4; }

TEST(ImageProcessUtilTest, PackingRoundTripsEveryRowOnItsOwn)
{
    // Width 13: each row ends in a partial byte whose low bits must stay 0
    // and must not run into the next row.
    const int nWidth = 13, nHeight = 3, nStride = 4;
    const unsigned char packed[nHeight * nStride] = {0xA5, 0xF8, 0, 0, 0xFF, 0xF8, 0, 0, 0x01, 0x08, 0, 0};
    unsigned char gray[nWidth * nHeight];
    // BwToGray gives one byte per pixel, 0 or 1, from the packed bits. GrayToBw packs them back,
    // and the round trip must reproduce every byte.
    ImageProcessUtil::BwToGray(gray, packed, nWidth, nHeight, nStride);
    EXPECT_EQ(gray[0], 1);
    EXPECT_EQ(gray[1], 0);
    EXPECT_EQ(gray[12], 1);
    EXPECT_EQ(gray[13], 1);       // second row starts afresh
    EXPECT_EQ(gray[2 * 13 + 7], 1);
    EXPECT_EQ(gray[2 * 13 + 8], 0);
    unsigned char again[nHeight * nStride];
    // The buffer starts zeroed, so any bytes the packer leaves untouched compare equal to the zero
    // padding of the source.
    memset(again, 0, sizeof again);
    ImageProcessUtil::GrayToBw(again, nStride, gray, nWidth, nHeight);
    EXPECT_EQ(0, memcmp(again, packed, sizeof packed));
}

TEST_F(PageOpsTest, CropMatchesQImageCopyAndEndsAtTheEdges)
{
    // The set includes a single pixel, a rectangle running past the right and bottom edges, and
    // one ending exactly at the right edge: 1 + 16 = 17.
    const QRect rects[] = {QRect(3, 2, 9, 5), QRect(0, 0, 1, 1), QRect(10, 6, 40, 40), QRect(1, 0, 16, 11)};
    for (int nBits : kDepths) {
        for (const QRect &r : rects) {
            const QString strPath = Page(nBits, 17, 11);
            const QImage source = LoadRgb(strPath);
            ASSERT_FALSE(source.isNull());
            int w = 0, h = 0;
            ASSERT_TRUE(CropBmp(strPath, r.x(), r.y(), r.width(), r.height(), &w, &h)) << nBits;
            // The reference is the request clipped to the page, for example 10,6,40,40 becoming 7
            // x 5.
            const QRect clamped = r.intersected(source.rect());
            EXPECT_EQ(QSize(w, h), clamped.size());
            EXPECT_EQ(LoadRgb(strPath), source.copy(clamped)) << nBits << " bits, rect " << r.x() << "," << r.y();
            const QByteArray bmp = ReadAll(strPath);
            const quint32 nImageSize = static_cast<quint32>(Stride(w, nBits) * h);
            EXPECT_EQ(Field32(bmp, 34), nImageSize);
            EXPECT_EQ(Field32(bmp, 2), nImageSize);   // these files keep the pixel size there
            // The file must end right after the pixel rows, so it has no stale bytes from the
            // larger page.
            EXPECT_EQ(bmp.size(), static_cast<int>(Field32(bmp, 10) + nImageSize));
        }
    }
    int w = 0, h = 0;
    const QString strPath = Page(8, 17, 11);
    const QByteArray before = ReadAll(strPath);
    // Refused crops return false and leave the file byte-for-byte unchanged.
    EXPECT_FALSE(CropBmp(strPath, 17, 0, 5, 5, &w, &h));   // starts outside
    EXPECT_FALSE(CropBmp(strPath, 2, 2, 0, 5, &w, &h));    // empty
    EXPECT_EQ(ReadAll(strPath), before);
    ExpectNoTemporaries();
}

TEST_F(PageOpsTest, RotationsMatchQImageTransformed)
{
    const struct {
        int nType;
        qreal dQtAngle;   // Qt turns clockwise on screen for positive angles
    } cases[] = {{Rotate_CounterClockwise90, -90}, {Rotate_Clockwise90, 90}, {Rotate_180, 180}};
    for (int nBits : kDepths) {
        for (const auto &c : cases) {
            // The rotation type doubles as the seed, so each case gets different page content.
            const QString strPath = Page(nBits, 13, 7, static_cast<unsigned>(c.nType));
            const QImage source = LoadRgb(strPath);
            ASSERT_TRUE(RotateBmp(strPath, c.nType));
            EXPECT_EQ(LoadRgb(strPath), source.transformed(QTransform().rotate(c.dQtAngle))) << nBits << " bits, type " << c.nType;
        }
    }
    ExpectNoTemporaries();
}

TEST_F(PageOpsTest, CounterClockwiseMovesTopRightToTopLeftAndFourTurnsGiveBackTheBytes)
{
    for (int nBits : kDepths) {
        const QString strPath = Page(nBits, 13, 7);
        const QByteArray original = ReadAll(strPath);
        // Pixel 12,0 is the top-right corner of a 13-wide page.
        const QRgb topRight = LoadRgb(strPath).pixel(12, 0);
        ASSERT_TRUE(RotateBmp(strPath, Rotate_CounterClockwise90));
        EXPECT_EQ(LoadRgb(strPath).pixel(0, 0), topRight);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(RotateBmp(strPath, Rotate_CounterClockwise90));
        // Four quarter turns must give back the same file, header and padding included.
        EXPECT_EQ(ReadAll(strPath), original) << nBits;
    }
}

TEST_F(PageOpsTest, CancelledRotationLeavesThePage)
{
    const QString strPath = Page(24, 13, 40);
    const QByteArray original = ReadAll(strPath);
    // The cancel flag is set before the call, so the rotation stops early and returns false
    // without replacing the page.
    const std::atomic<bool> bCancel{true};
    EXPECT_FALSE(RotateBmp(strPath, Rotate_Clockwise90, &bCancel));
    EXPECT_EQ(ReadAll(strPath), original);
    ExpectNoTemporaries();
}

// Straighten turns each output pixel centre back about the page centre and
// takes the source pixel it lands in; Qt's own transform gives the map.
TEST_F(PageOpsTest, StraightenMatchesTheRotationAboutTheCentre)
{
    for (int nBits : kDepths) {
        for (int nDegree : {5, -7, 45, -45}) {
            const QString strPath = Page(nBits, 31, 21);
            const QImage source = LoadRgb(strPath);
            ASSERT_TRUE(StraightenBmp(strPath, nDegree));
            const QImage result = LoadRgb(strPath);
            ASSERT_EQ(result.size(), source.size());
            const qreal cx = source.width() / 2.0, cy = source.height() / 2.0;
            // The inverse of a turn about the page centre maps each output pixel centre back into
            // the source.
            const QTransform back = QTransform().translate(cx, cy).rotate(nDegree).translate(-cx, -cy).inverted();
            int nCompared = 0;
            for (int y = 0; y < source.height(); ++y) {
                for (int x = 0; x < source.width(); ++x) {
                    const QPointF p = back.map(QPointF(x + 0.5, y + 0.5));
                    // A centre landing on a pixel border may round either way.
                    if (std::fabs(p.x() - std::round(p.x())) < 1e-9 || std::fabs(p.y() - std::round(p.y())) < 1e-9)
                        continue;
                    const QPoint s(static_cast<int>(std::floor(p.x())), static_cast<int>(std::floor(p.y())));
                    // Centres that land outside the source become white.
                    const QRgb expected = source.rect().contains(s) ? source.pixel(s) : qRgb(255, 255, 255);
                    ASSERT_EQ(result.pixel(x, y), expected) << nBits << " bits, " << nDegree << " degrees at " << x << "," << y;
                    ++nCompared;
                }
            }
            // At least 585 of the 651 pixels must have been compared, so the border skip cannot
            // hide a wholesale mismatch.
            EXPECT_GT(nCompared, 31 * 21 * 9 / 10);
        }
    }
    ExpectNoTemporaries();
}

// Wipes by the byte measures: left = x * bits / 8, inner = w * bits / 8
// (1-bit: rounded up and kept inside the row), over the stored rows the
// rectangle covers; a border wipe whitens everything else.
QByteArray ExpectedWipe(QByteArray bmp, int nBits, int nWidth, int nHeight, int nType, QRect r)
{
    // The rectangle is clipped to the page first.
    r = r.intersected(QRect(0, 0, nWidth, nHeight));
    const int nStride = Stride(nWidth, nBits);
    // The pixel rows end the file, so the header size is what remains.
    const int nOffset = bmp.size() - nStride * nHeight;
    // For example, x = 3 gives byte 1 at 1 bit, byte 3 at 8 bits and byte 9 at 24 bits. At 1 bit,
    // a width of 9 gives 2 bytes.
    const int nLeft = nBits == 1 ? (r.x() + 7) / 8 : r.x() * nBits / 8;
    const int nInner = qMin(nBits == 1 ? (r.width() + 7) / 8 : r.width() * nBits / 8, nStride - nLeft);
    for (int y = 0; y < nHeight; ++y) {
        // Rows are stored bottom-up: image row y is stored row nHeight - 1 - y.
        const int nRow = nOffset + (nHeight - 1 - y) * nStride;
        // The loop covers the whole stride, so a border wipe also whitens the padding bytes
        // outside the rectangle.
        for (int i = 0; i < nStride; ++i) {
            const bool bInRect = y >= r.top() && y <= r.bottom() && i >= nLeft && i < nLeft + nInner;
            // A content wipe whitens the bytes inside the rectangle and a border wipe the ones
            // outside.
            if (bInRect == (nType == Wipe_Content))
                bmp[nRow + i] = '\xFF';
        }
    }
    return bmp;
}

TEST_F(PageOpsTest, WipesFollowTheByteMeasures)
{
    // The second and third rectangles run past the 19 x 9 page, to the right and below, so
    // clipping is covered.
    const QRect rects[] = {QRect(3, 2, 9, 5), QRect(9, 0, 30, 3), QRect(0, 4, 1, 40)};
    for (int nBits : kDepths) {
        for (int nType : {Wipe_Border, Wipe_Content}) {
            for (const QRect &r : rects) {
                const QString strPath = Page(nBits, 19, 9);
                const QByteArray original = ReadAll(strPath);
                ASSERT_TRUE(WipeBmp(strPath, nType, r.x(), r.y(), r.width(), r.height()));
                EXPECT_EQ(ReadAll(strPath), ExpectedWipe(original, nBits, 19, 9, nType, r))
                    << nBits << " bits, type " << nType << ", rect " << r.x() << "," << r.y();
                // Every wipe leaves a backup equal to the page before that wipe.
                EXPECT_EQ(ReadAll(WipeBackupPath(strPath)), original);
            }
        }
    }
}

TEST_F(PageOpsTest, WholePageWipes)
{
    for (int nBits : kDepths) {
        const QString strPath = Page(nBits, 19, 9);
        const QByteArray original = ReadAll(strPath);
        // A border wipe of the whole page has nothing outside it, so the file stays identical.
        ASSERT_TRUE(WipeBmp(strPath, Wipe_Border, 0, 0, 19, 9));
        EXPECT_EQ(ReadAll(strPath), original);
        ASSERT_TRUE(WipeBmp(strPath, Wipe_Content, 0, 0, 19, 9));
        QImage white(19, 9, QImage::Format_RGB32);
        white.fill(Qt::white);
        EXPECT_EQ(LoadRgb(strPath), white);
    }
}

TEST_F(PageOpsTest, OneBitWipeNeverRunsIntoTheNextRow)
{
    // Width 32 (stride 4): x 1, w 31 rounds to bytes 1..4, one past the row.
    const QString strPath = Page(1, 32, 6);
    const QByteArray original = ReadAll(strPath);
    ASSERT_TRUE(WipeBmp(strPath, Wipe_Content, 1, 0, 31, 6));
    const QByteArray after = ReadAll(strPath);
    ASSERT_EQ(after.size(), original.size());
    for (int nRow = 0; nRow < 6; ++nRow) {
        // Each stored row is 4 bytes starting from where the pixel rows begin. Byte 0 keeps its
        // bits, because x = 1 rounds up to byte 1. Bytes 1 to 3 turn white, and the next row's
        // first byte is left alone.
        const int nStart = 62 + nRow * 4;
        EXPECT_EQ(after[nStart], original[nStart]) << "row " << nRow;
        EXPECT_EQ(after.mid(nStart + 1, 3), QByteArray(3, '\xFF'));
    }
}

TEST_F(PageOpsTest, RestoreGivesBackTheBytesBeforeTheFirstWipe)
{
    for (int nBits : kDepths) {
        const QString strPath = Page(nBits, 21, 13);
        const QByteArray original = ReadAll(strPath);
        EXPECT_FALSE(RestoreBmp(strPath));   // no backup yet
        ASSERT_TRUE(WipeBmp(strPath, Wipe_Content, 2, 2, 5, 5));
        // The second wipe must not overwrite the backup, so restoring returns the bytes from
        // before the first wipe.
        ASSERT_TRUE(WipeBmp(strPath, Wipe_Border, 1, 1, 15, 9));
        ASSERT_TRUE(RestoreBmp(strPath));
        EXPECT_EQ(ReadAll(strPath), original);
        // Restoring removes the backup, so a second restore has nothing left and returns false.
        EXPECT_FALSE(QFile::exists(WipeBackupPath(strPath)));
        EXPECT_FALSE(RestoreBmp(strPath));
        EXPECT_EQ(ReadAll(strPath), original);
    }
}

TEST_F(PageOpsTest, NoWipeWithoutItsBackup)
{
    const QString strPath = Page(8, 21, 13);
    const QByteArray original = ReadAll(strPath);
    // The backup name points into a folder that does not exist.
    ASSERT_TRUE(QFile::link(m_dir.path() + QStringLiteral("/missing/folder.bmp"), WipeBackupPath(strPath)));
    EXPECT_FALSE(WipeBmp(strPath, Wipe_Content, 2, 2, 5, 5));
    EXPECT_EQ(ReadAll(strPath), original);
}

TEST(WipeBackupPathTest, EveryBmpOfThePathIsReplaced)
{
    EXPECT_EQ(WipeBackupPath(QStringLiteral("/data/a.bmp")), QStringLiteral("/data/a_origin.bmp"));
    // The replacement also applies to folder names containing .bmp, not only to the file name.
    EXPECT_EQ(WipeBackupPath(QStringLiteral("/x.bmp/a.bmp")), QStringLiteral("/x_origin.bmp/a_origin.bmp"));
}
} // namespace
