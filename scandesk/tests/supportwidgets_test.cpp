// The support widgets: the progress bar's fill and busy block, the drag
// list's row look-up and drop rules, the press-toggling check box, the
// manual-duplex tips.
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include "draglistwidget.h"
#include "duplexscantipsdialog.h"
#include "listcheckbox.h"
#include "progressbar.h"

namespace {
// Columns of the bar's middle row that carry the bar colour.
int BarColumns(ProgressBar &bar)
{
    const QImage image = bar.grab().toImage();
    int n = 0;
    for (int x = 0; x < image.width(); ++x)
        n += image.pixelColor(x, image.height() / 2 + 6) == QColor(70, 163, 255);
    return n;
}

// Whether the percentage text is drawn in white (some pure white pixels).
bool HasWhiteText(ProgressBar &bar)
{
    const QImage image = bar.grab().toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == Qt::white)
                return true;
    return false;
}
} // namespace

TEST(ProgressBarTest, FillTextAndBusyBlock)
{
    ProgressBar bar;
    bar.resize(400, 25);
    bar.setRange(0, 100);
    bar.setValue(50);
    EXPECT_NEAR(BarColumns(bar), 200, 1);
    EXPECT_FALSE(HasWhiteText(bar));
    bar.setValue(51);
    EXPECT_TRUE(HasWhiteText(bar));

    bar.setRange(0, 0);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_TRUE(bar.isBusy());
    EXPECT_NEAR(BarColumns(bar), 400 / 6, 1);
    // The block advances by a twelfth of the width per tick and starts
    // again at the left once past the right end. A busy machine may let the
    // test look only after two ticks, so the ticks between two looks are
    // counted from the positions.
    const int nStep = 400 / 12;
    int nLast = bar.busyPosition(), nSteps = 0;
    bool bWrapped = false;
    QElapsedTimer timer;
    timer.start();
    while (!bWrapped && timer.elapsed() < 15000) {
        QTest::qWait(20);
        const int nPos = bar.busyPosition();
        if (nPos == nLast)
            continue;
        if (nPos == 0) {
            EXPECT_GE(nLast, 400);
            bWrapped = true;
            ++nSteps;
        } else {
            ASSERT_GT(nPos, nLast);
            EXPECT_EQ((nPos - nLast) % nStep, 0) << nLast << " to " << nPos;
            nSteps += (nPos - nLast) / nStep;
        }
        nLast = nPos;
    }
    EXPECT_TRUE(bWrapped);
    EXPECT_EQ(nSteps, 14);
    bar.hide();
    const int nStopped = bar.busyPosition();
    QTest::qWait(800);
    EXPECT_EQ(bar.busyPosition(), nStopped);
}

TEST(DragListTest, RowLookupAndDropRules)
{
    DragListWidget list(false);
    list.resize(300, 600);
    for (const char *pszName : {"a", "b", "b", "c"})
        list.addItem(QString::fromLatin1(pszName));
    EXPECT_EQ(list.GetItemIndex(QStringLiteral("b")), 1);    // the first of two equal texts
    EXPECT_EQ(list.GetItemIndex(QStringLiteral("z")), -1);
    EXPECT_EQ(list.viewMode(), QListView::IconMode);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_TRUE(list.dragEnabled());   // icon mode and static movement leave dragging on
    EXPECT_TRUE(list.viewport()->acceptDrops());

    // A drag from elsewhere is refused.
    QMimeData mime;
    mime.setText(QStringLiteral("a"));
    QDragEnterEvent foreign(QPoint(5, 5), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &foreign);
    EXPECT_FALSE(foreign.isAccepted());

    DragListWidget checks(true);
    EXPECT_TRUE(checks.dragEnabled());
    for (const char *pszName : {"p1", "p2"}) {
        auto *pItem = new QListWidgetItem(&checks);
        checks.setItemWidget(pItem, new ListCheckBox(QString::fromLatin1(pszName), &checks));
    }
    EXPECT_EQ(checks.GetItemIndex(QStringLiteral("p2")), 1);
}

TEST(ListCheckBoxTest, TogglesOnPress)
{
    ListCheckBox box(QStringLiteral("page"));
    box.resize(100, 20);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(box.isChecked());
    EXPECT_TRUE(box.isPressed());
    QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 10));
    EXPECT_TRUE(box.isChecked());
    EXPECT_FALSE(box.isPressed());
}

TEST(DuplexScanTipsTest, DefaultAndGivenText)
{
    DuplexScanTipsDialog tips;
    EXPECT_EQ(tips.size(), QSize(400, 200));
    EXPECT_EQ(tips.getContent(), DuplexScanTipsDialog::tipsStr());
    EXPECT_TRUE(tips.getContent().contains(QLatin1Char('\n')));
    DuplexScanTipsDialog given(QStringLiteral("turn the pages"));
    EXPECT_EQ(given.getContent(), QStringLiteral("turn the pages"));
    given.setContent(QStringLiteral("<b>plain</b>"));
    EXPECT_EQ(given.getContent(), QStringLiteral("<b>plain</b>"));
}
