// The page list's editing requests: records and thumbnails follow each
// change, rotation batches on workers, cancelling a batch.
#include "bmpfixture.h"
#include "pageedit.h"
#include "pageeditor.h"
#include "rotateimagethread.h"
#include "scandesk_test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QTransform>

namespace {
// Fixture for page-editor tests in a temporary home. Page writes a bitmap of the given depth and
// size into the data folder; n sets both the file name suffix and the fill seed, so each call
// gives a distinct file.
class PageEditorTest : public TempHomeTest {
protected:
    TImageInfo Page(int nBits, int nWidth, int nHeight, int n)
    {
        TImageInfo info;
        info.strPath = DataFolder() + QStringLiteral("/2026-12-13-10:00:00_%1.bmp").arg(n);
        info.nWidth = nWidth;
        info.nHeight = nHeight;
        EXPECT_TRUE(WritePageBmp(info.strPath, nBits, nWidth, nHeight, static_cast<unsigned>(n)));
        return info;
    }
    // Polls the global worker count and runs the event loop in 20 ms slices so queued signals from
    // the workers get delivered. It gives up after 20 seconds and returns whether every worker has
    // ended.
    static bool WaitForWorkers()
    {
        QElapsedTimer timer;
        timer.start();
        while (g_nRotateImgThreadNum > 0 && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return g_nRotateImgThreadNum == 0;
    }
};

TEST_F(PageEditorTest, CropUpdatesTheRecordAndThumbnail)
{
    PageEditor editor;
    QSignalSpy changed(&editor, &PageEditor::PageChanged_sig);
    // Editing before setCurrentPage is refused and emits nothing.
    EXPECT_FALSE(editor.Crop(0, 0, 10, 10));   // no current page
    const TImageInfo info = Page(24, 301, 201, 1);
    editor.setCurrentPage(4, info);
    // The crop request is clipped to the 301 x 201 page. The width fits, since 10 + 150 = 160, but
    // the height is cut to 201 - 20 = 181.
    ASSERT_TRUE(editor.Crop(10, 20, 150, 400));
    ASSERT_EQ(changed.count(), 1);
    // PageChanged_sig carries the list index, the updated record and a thumbnail scaled to fit 96
    // x 96.
    const TImageInfo changedInfo = changed.at(0).at(1).value<TImageInfo>();
    EXPECT_EQ(changed.at(0).at(0).toInt(), 4);
    EXPECT_EQ(changedInfo.strPath, info.strPath);
    EXPECT_EQ(changedInfo.nWidth, 150);
    EXPECT_EQ(changedInfo.nHeight, 181);
    EXPECT_EQ(changed.at(0).at(2).value<QImage>().size(), QSize(150, 181).scaled(96, 96, Qt::KeepAspectRatio));
    EXPECT_TRUE(ReadLog().contains(QStringLiteral("Crop()<------")));

    // A second crop starts from the new size.
    ASSERT_TRUE(editor.Crop(100, 0, 100, 100));
    // The second crop acts on the cropped 150-wide file: 100 + 100 passes the edge, leaving 50.
    EXPECT_EQ(changed.at(1).at(1).value<TImageInfo>().nWidth, 50);
}

TEST_F(PageEditorTest, WipeAndRestoreThroughTheEditor)
{
    PageEditor editor;
    QSignalSpy changed(&editor, &PageEditor::PageChanged_sig);
    const TImageInfo info = Page(1, 77, 33, 2);
    const QByteArray original = ReadAll(info.strPath);
    editor.setCurrentPage(0, info);
    // fillImgWhite saves a backup before whitening, so recoveryImg can bring back the exact
    // original bytes. Each of the two calls reports the page once.
    editor.fillImgWhite(Wipe_Content, 5, 5, 30, 10);
    EXPECT_NE(ReadAll(info.strPath), original);
    editor.recoveryImg();
    EXPECT_EQ(ReadAll(info.strPath), original);
    EXPECT_EQ(changed.count(), 2);
    editor.recoveryImg();   // nothing left to restore
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(PageEditorTest, StraightenAtZeroSendsNothing)
{
    PageEditor editor;
    const TImageInfo info = Page(8, 31, 21, 3);
    const QByteArray original = ReadAll(info.strPath);
    editor.setCurrentPage(0, info);
    // Angles of 0 and outside ±45 are refused before the file is touched.
    EXPECT_FALSE(editor.StraightenRotate(0));
    EXPECT_FALSE(editor.StraightenRotate(46));
    EXPECT_EQ(ReadAll(info.strPath), original);
    EXPECT_TRUE(editor.StraightenRotate(-3));
}

TEST_F(PageEditorTest, BatchRotatesEveryPageAndBlocksOtherEdits)
{
    PageEditor editor;
    QSignalSpy changed(&editor, &PageEditor::PageChanged_sig);
    QSignalSpy progress(&editor, &PageEditor::RotateProgress_sig);
    QSignalSpy finished(&editor, &PageEditor::RotateFinished_sig);
    QMap<int, TImageInfo> pages;
    QMap<int, QImage> expected;
    for (int i = 0; i < 7; ++i) {
        // Even indices are 1-bit and odd ones 24-bit, with widths 41 to 47, so both depths and
        // several row paddings go through the workers. The reference is Qt's 90 degree turn of
        // each page.
        pages.insert(i, Page(i % 2 ? 24 : 1, 41 + i, 23, i));
        expected.insert(i, LoadRgb(pages[i].strPath).transformed(QTransform().rotate(90)));
    }
    editor.setCurrentPage(0, pages[0]);
    ASSERT_TRUE(editor.RotatePages(pages, Rotate_Clockwise90));
    // While the batch runs, the editor reports busy and refuses both a crop and a second batch.
    EXPECT_TRUE(editor.IsBusy());
    EXPECT_FALSE(editor.Crop(0, 0, 5, 5));
    EXPECT_FALSE(editor.RotatePages(pages, Rotate_180));
    ASSERT_TRUE(WaitForSignals(finished, 1, 30000));
    EXPECT_FALSE(editor.IsBusy());
    EXPECT_EQ(progress.count(), 7);
    // One progress signal per page, the last carrying the count 7.
    EXPECT_EQ(progress.last().at(0).toInt(), 7);
    ASSERT_EQ(changed.count(), 7);
    for (const QList<QVariant> &args : changed) {
        const int nIndex = args.at(0).toInt();
        const TImageInfo info = args.at(1).value<TImageInfo>();
        // Each record swaps its size: width 23, height 41 plus the index.
        EXPECT_EQ(info.nWidth, 23);
        EXPECT_EQ(info.nHeight, 41 + nIndex);
        EXPECT_EQ(LoadRgb(info.strPath), expected[nIndex]) << nIndex;
    }
    // Waits for the worker count to reach zero so no thread outlives the test.
    EXPECT_TRUE(WaitForWorkers());
}

TEST_F(PageEditorTest, CancelledBatchLeavesUnfinishedPagesAndNoTemporaries)
{
    PageEditor editor;
    QSignalSpy changed(&editor, &PageEditor::PageChanged_sig);
    QMap<int, TImageInfo> pages;
    QMap<int, QByteArray> originals;
    for (int i = 0; i < 12; ++i) {
        pages.insert(i, Page(24, 900, 700, i));
        originals.insert(i, ReadAll(pages[i].strPath));
    }
    ASSERT_TRUE(editor.RotatePages(pages, Rotate_180));
    // Cancelling clears the busy state at once, before the workers have stopped.
    editor.OnProgressCancel();
    EXPECT_FALSE(editor.IsBusy());
    ASSERT_TRUE(WaitForWorkers());
    // After the workers end, one more event pass delivers any change signals they queued.
    QCoreApplication::processEvents();
    QSet<int> reported;
    for (const QList<QVariant> &args : changed)
        reported.insert(args.at(0).toInt());
    for (int i = 0; i < 12; ++i) {
        const bool bUnchanged = ReadAll(pages[i].strPath) == originals[i];
        // A page either changed and was reported, or is byte-for-byte untouched; a half-written
        // page would fail this.
        EXPECT_NE(bUnchanged, reported.contains(i)) << i;   // rotated pages are reported, others untouched
    }
    // No rotation temporary named _rote.bmp may remain after the cancel.
    for (const QString &strName : QDir(DataFolder()).entryList(QDir::Files))
        EXPECT_FALSE(strName.endsWith(QStringLiteral("_rote.bmp"))) << qPrintable(strName);
}
} // namespace
