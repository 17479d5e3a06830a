// The page list and the centre pane, offscreen: the rotate button turns
// every selected page, the crop frame keeps the picture's ratio from the
// first picture on, the information and editing panels take turns, the
// window keeps its first size and the editing panel's buttons show whole in
// it in both languages, and a new page is shown, framed in the list, as it
// arrives.
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include "bottomwidget.h"
#include "cutdialog.h"
#include "cutlabel.h"
#include "draglistwidget.h"
#include "editlabel.h"
#include "informationlabel.h"
#include "leftwidget.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "shadowdialog.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {

using WindowPageRulesTest = WindowFixture;

TEST_F(WindowPageRulesTest, RotateTurnsEverySelectedPage)
{
    MainWindow &window = Open();
    for (int n = 1; n <= 3; ++n)
        AddPage(window, n, 0);
    QListWidget *pList = window.Left()->List();
    pList->clearSelection();
    pList->item(0)->setSelected(true);
    pList->item(2)->setSelected(true);
    FindButton(window.Bottom(), UiText(45))->click();
    ASSERT_TRUE(WaitFor([&] { return !window.Left()->IsBusy(); }));
    const QList<tagTImageInfo> records = window.Left()->Records();
    const QSize turned(160, 120), upright(120, 160);
    EXPECT_EQ(QImage(records[0].strPath).size(), turned);
    EXPECT_EQ(QImage(records[1].strPath).size(), upright);
    EXPECT_EQ(QImage(records[2].strPath).size(), turned);
}

TEST_F(WindowPageRulesTest, CropFrameKeepsThePicturesRatioFromTheFirstPicture)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    MainWidget *pCentre = window.Centre();
    pCentre->Edit();
    pCentre->EditPanel()->Cut();
    CutLabel *pCut = pCentre->EditPanel()->Cutter();
    EXPECT_TRUE(pCut->ConstraintBox()->isChecked());
    CutDialog *pFrame = pCentre->CropOverlay()->Frame();
    ASSERT_TRUE(pFrame->isVisible());
    const QRect before = pFrame->geometry();

    // Drag the frame's right edge 20 pixels in: the height follows.
    const QPoint edge(before.width() - 1, before.height() / 2);
    const auto send = [pFrame](QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, pos, pFrame->mapToGlobal(pos), button, held, Qt::NoModifier);
        QApplication::sendEvent(pFrame, &event);
    };
    send(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);   // hovering finds the edge
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge - QPoint(20, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge - QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    const QRect after = pFrame->geometry();
    EXPECT_EQ(after.width(), before.width() - 20);
    EXPECT_EQ(after.height(), before.height() - 20);
    EXPECT_EQ(after.center().y(), before.center().y());
}

TEST_F(WindowPageRulesTest, InformationAndEditPanelsTakeTurns)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    MainWidget *pCentre = window.Centre();
    QWidget *pInformation = pCentre->InformationPanel();
    QWidget *pEdit = pCentre->EditPanel();
    const struct { void (MainWidget::*toggle)(); bool bInformation, bEdit; } steps[] = {
        {&MainWidget::Information, true, false},
        {&MainWidget::Edit, false, true},
        {&MainWidget::Information, true, false},
        {&MainWidget::Information, false, false},
        {&MainWidget::Edit, false, true},
        {&MainWidget::Edit, false, false},
    };
    int nStep = 0;
    for (const auto &step : steps) {
        (pCentre->*step.toggle)();
        EXPECT_EQ(pInformation->isVisible(), step.bInformation) << nStep;
        EXPECT_EQ(pEdit->isVisible(), step.bEdit) << nStep;
        ++nStep;
    }
}

TEST_F(WindowPageRulesTest, EditPanelButtonsShowWholeAtTheFirstWindowSize)
{
    for (const char *pszLocale : {"zh_CN", "en_GB"}) {
        SCOPED_TRACE(pszLocale);
        InstallUiTranslation(QLocale(QString::fromLatin1(pszLocale)));
        MainWindow &window = Open();
        ASSERT_EQ(window.size(), QSize(1024, 600));   // no pane asks for more in either language
        AddPage(window, 1, 0);
        MainWidget *pCentre = window.Centre();
        pCentre->Edit();
        EditLabel *pEdit = pCentre->EditPanel();
        QWidget *pShown = pEdit->parentWidget();   // the part of the column on screen
        for (void (EditLabel::*choose)() : {&EditLabel::Adjust, &EditLabel::Straighten, &EditLabel::Cut}) {
            (pEdit->*choose)();
            QApplication::processEvents();
            int nButtons = 0;
            for (QPushButton *pButton : pEdit->findChildren<QPushButton *>()) {
                if (!pButton->isVisible())
                    continue;
                ++nButtons;
                const QRect onScreen(pButton->mapTo(pShown, QPoint(0, 0)), pButton->size());
                EXPECT_TRUE(pShown->rect().contains(onScreen))
                    << pButton->text().toStdString() << " at y " << onScreen.y() << ".." << onScreen.bottom()
                    << " of " << pShown->height();
                EXPECT_LE(pButton->fontMetrics().horizontalAdvance(pButton->text()), pButton->width() - 4)
                    << pButton->text().toStdString();
            }
            EXPECT_EQ(nButtons, 5);   // three switches, the panel's two
        }
        Close();
    }
    InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
}

TEST_F(WindowPageRulesTest, NewPagesAreShownAndFramed)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    AddPage(window, 2, 0);
    // The newest page is current and shown without a click.
    EXPECT_EQ(window.Left()->List()->currentRow(), 1);
    EXPECT_FALSE(window.Centre()->ImageLabel()->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(window.Centre()->InformationPanel()->Values().value(4), QStringLiteral("120px * 160px"));

    // A white page's thumbnail has a grey frame around it.
    QImage white(120, 160, QImage::Format_RGB32);
    white.fill(Qt::white);
    const QImage thumb = LeftWidget::PageIcon(white).pixmap(96, 96).toImage();
    ASSERT_FALSE(thumb.isNull());
    EXPECT_EQ(thumb.pixelColor(0, thumb.height() / 2), QColor(128, 128, 128));
    EXPECT_EQ(thumb.pixelColor(thumb.width() / 2, thumb.height() / 2), QColor(Qt::white));
}

} // namespace
