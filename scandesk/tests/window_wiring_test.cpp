// The window's save and edit wiring on the offscreen platform: the save
// button's dialog runs a save batch over listed pages (a declined overwrite
// keeps its page), and the rotate button
// and the crop panel rewrite the current page, its thumbnail and the view.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>

#include "bottomwidget.h"
#include "appglobals.h"
#include "cutlabel.h"
#include "draglistwidget.h"
#include "editlabel.h"
#include "leftwidget.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "saveimagedialog.h"
#include "saveimagethread.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {

class WindowWiringTest : public WindowFixture {
protected:
    void SaveAsPdf(MainWindow &window, const QString &strFolder, const QList<int> &rows);
};

QCheckBox *BoxWithText(QWidget *pParent, const QString &strText)
{
    for (QCheckBox *pBox : pParent->findChildren<QCheckBox *>())
        if (pBox->text() == strText)
            return pBox;
    return nullptr;
}

QSize ThumbnailSize(MainWindow &window, int nRow)
{
    const QIcon icon = window.Left()->List()->item(nRow)->icon();
    return icon.pixmap(96, 96).size();
}

// Save button, folder, PDF, the given rows ticked, open-folder off; the save
// click returns once any overwrite question has been answered.
void WindowWiringTest::SaveAsPdf(MainWindow &window, const QString &strFolder, const QList<int> &rows)
{
    FindButton(window.Bottom(), UiText(103))->click();
    SaveImageDialog *pDialog = window.Left()->SaveDialog();
    ASSERT_TRUE(pDialog->isVisible());
    auto *pList = pDialog->findChild<QListWidget *>();
    ASSERT_EQ(pList->count(), window.Left()->Names().size());
    pDialog->AddRecentFolder(strFolder);
    pDialog->findChildren<QComboBox *>().at(1)->setCurrentText(GetString(110));
    for (int nRow = 0; nRow < pList->count(); ++nRow)
        qobject_cast<QCheckBox *>(pList->itemWidget(pList->item(nRow)))->setChecked(rows.contains(nRow));
    BoxWithText(pDialog, GetString(147))->setChecked(false);
    ASSERT_TRUE(BoxWithText(pDialog, GetString(173))->isChecked());
    FindButton(pDialog, GetString(103))->click();
}

void ExpectGoodPdf(const QString &strPdf)
{
    ASSERT_TRUE(QFile::exists(strPdf)) << strPdf.toStdString();
    QByteArray out;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), strPdf}, &out), 0) << out.constData();
}

TEST_F(WindowWiringTest, SaveButtonSavesTheTickedPagesAsPdfAndDropsThem)
{
    MainWindow &window = Open();
    for (int n = 1; n <= 3; ++n)
        AddPage(window, n, 0);
    const QList<tagTImageInfo> records = window.Left()->Records();
    const QStringList names = window.Left()->Names();
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());

    AnswerNextMessageBox(UiText(35));
    SaveAsPdf(window, target.path(), {0, 2});
    ASSERT_TRUE(WaitFor([&] { return window.Left()->Names().size() == 1 && !window.Left()->IsBusy(); }));
    EXPECT_EQ(LastMessage(), UiText(123));

    // Exactly the saved pages left the list, with their files; the other stays.
    EXPECT_EQ(window.Left()->Names(), QStringList{names[1]});
    EXPECT_TRUE(QFile::exists(records[1].strPath));
    for (int nRow : {0, 2}) {
        EXPECT_TRUE(WaitFor([&] { return !QFile::exists(records[nRow].strPath); }));
        ExpectGoodPdf(target.filePath(names[nRow] + QStringLiteral(".pdf")));
    }
    EXPECT_FALSE(QFile::exists(target.filePath(names[1] + QStringLiteral(".pdf"))));
}

TEST_F(WindowWiringTest, EmbeddedModeSavesEveryPageToTheCommandLinesPath)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    struct EmbeddedMode {
        EmbeddedMode() { g_bSDKWeb = true; }
        ~EmbeddedMode()
        {
            g_bSDKWeb = false;
            g_strSavePathSDKWeb.clear();
            g_strSavefileArr.clear();
        }
    } embedded;
    MainWindow &window = Open();
    for (int n = 1; n <= 3; ++n)
        AddPage(window, n, 0);

    // PDF: one merged file named by the path; no dialog asks anything.
    g_strSavePathSDKWeb = target.filePath(QStringLiteral("scan.pdf"));
    AnswerNextMessageBox(UiText(35));
    window.Left()->ShowSaveDialog();
    EXPECT_FALSE(window.Left()->SaveDialog()->isVisible());
    ASSERT_TRUE(WaitFor([&] { return !g_strSavefileArr.isEmpty() && !window.Left()->IsBusy(); }));
    EXPECT_EQ(g_strSavefileArr, QStringList{g_strSavePathSDKWeb});
    ExpectGoodPdf(g_strSavePathSDKWeb);
    QByteArray out;
    EXPECT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), g_strSavePathSDKWeb}, &out), 0);
    EXPECT_EQ(out.trimmed().toInt(), 3);

    // PNG: one file per page, the first named by the path, the others after it.
    g_strSavefileArr.clear();
    g_strSavePathSDKWeb = target.filePath(QStringLiteral("page.png"));
    AnswerNextMessageBox(UiText(35));
    window.Left()->ShowSaveDialog();
    ASSERT_TRUE(WaitFor([&] { return !g_strSavefileArr.isEmpty() && !window.Left()->IsBusy(); }));
    const QStringList pngs = {target.filePath(QStringLiteral("page.png")), target.filePath(QStringLiteral("page_1.png")),
                              target.filePath(QStringLiteral("page_2.png"))};
    EXPECT_EQ(g_strSavefileArr, pngs);
    for (const QString &strPng : pngs)
        EXPECT_EQ(QImage(strPng).size(), QSize(120, 160)) << strPng.toStdString();

    // A path without a format is refused with a message; nothing is written.
    g_strSavefileArr.clear();
    g_strSavePathSDKWeb = target.filePath(QStringLiteral("noformat"));
    AnswerNextMessageBox(UiText(35));
    window.Left()->ShowSaveDialog();
    EXPECT_EQ(LastMessage(), UiText(124));
    EXPECT_TRUE(g_strSavefileArr.isEmpty());
}

TEST_F(WindowWiringTest, DeclinedOverwriteKeepsThatPageListed)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    AddPage(window, 2, 0);
    const QList<tagTImageInfo> records = window.Left()->Records();
    const QStringList names = window.Left()->Names();
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    QFile mine(target.filePath(names[0] + QStringLiteral(".pdf")));
    WriteUserFile(mine.fileName(), "mine");

    AnswerNextMessageBox(GetString(36));
    SaveAsPdf(window, target.path(), {0, 1});
    EXPECT_TRUE(LastMessage().contains(mine.fileName())) << LastMessage().toStdString();
    AnswerNextMessageBox(UiText(35));
    ASSERT_TRUE(WaitFor([&] { return window.Left()->Names().size() == 1 && !window.Left()->IsBusy(); }));

    // The declined page was not written, so it stays listed and on disk.
    EXPECT_EQ(window.Left()->Names(), QStringList{names[0]});
    EXPECT_TRUE(QFile::exists(records[0].strPath));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    ExpectGoodPdf(target.filePath(names[1] + QStringLiteral(".pdf")));
}

TEST_F(WindowWiringTest, RotateAndCropRewriteTheCurrentPage)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    AddPage(window, 2, 0);
    ClickRow(window, 1);
    const QString strPath = window.Left()->Records()[1].strPath;
    EXPECT_EQ(ThumbnailSize(window, 1), QSize(72, 96));

    FindButton(window.Bottom(), UiText(46))->click();
    EXPECT_TRUE(window.Centre()->EditPanel()->isVisible());

    // The rotate button turns the current page: file, record, thumbnail and view.
    FindButton(window.Bottom(), UiText(45))->click();
    ASSERT_TRUE(WaitFor([&] { return window.Left()->Records()[1].nWidth == 160 && !window.Left()->IsBusy(); }));
    EXPECT_EQ(QImage(strPath).size(), QSize(160, 120));
    EXPECT_EQ(window.Left()->Records()[1].nHeight, 120);
    EXPECT_EQ(ThumbnailSize(window, 1), QSize(96, 72));
    EXPECT_EQ(ThumbnailSize(window, 0), QSize(72, 96));
    const QPixmap shown = window.Centre()->ImageLabel()->pixmap(Qt::ReturnByValue);
    EXPECT_GT(shown.width(), shown.height());

    // The crop panel's custom size and done button crop it.
    CutLabel *pCut = window.Centre()->EditPanel()->Cutter();
    window.Centre()->EditPanel()->Cut();
    emit pCut->customCutScale(50, 40);
    pCut->CutDone();
    EXPECT_EQ(QImage(strPath).size(), QSize(50, 40));
    EXPECT_EQ(window.Left()->Records()[1].nWidth, 50);
    EXPECT_EQ(ThumbnailSize(window, 1), QSize(96, 76));
}

} // namespace
