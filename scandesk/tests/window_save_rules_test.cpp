// The window's save rules, offscreen: a page counts as saved only when its
// file was written (closing asks about the others before their files go),
// outcomes come in an information box, "cancel" for all writes nothing
// after it, page numbering starts again after a save, the save dialog's
// choices are in "Config.dat" as soon as the dialog is done with, and its
// TIFF compression reaches the files.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "appglobals.h"
#include "scandesk_test_env.h"
#include "configfile.h"
#include "draglistwidget.h"
#include "leftwidget.h"
#include "mainwindow.h"
#include "saveimagedialog.h"
#include "scanobj.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {

class WindowSaveRulesTest : public WindowFixture {
protected:
    // Saves every listed page through the dialog, one file per page, with
    // neither the folder opened nor the pages deleted afterwards. nTiff: the
    // TIFF compression chosen (its combo's row), -1 to leave it.
    void SaveAll(MainWindow &window, const QString &strFolder, int nFormat, int nTiff = -1)
    {
        window.Left()->ShowSaveDialog();
        SaveImageDialog *pDialog = window.Left()->SaveDialog();
        ASSERT_TRUE(pDialog->isVisible());
        pDialog->AddRecentFolder(strFolder);
        const QList<QComboBox *> combos = pDialog->findChildren<QComboBox *>();
        ASSERT_TRUE(SelectCanonical(combos.at(1), GetString(nFormat)));
        QComboBox *pTiff = combos.at(2);
        EXPECT_EQ(pTiff->isVisible(), nFormat == 111);
        if (nTiff >= 0)
            pTiff->setCurrentIndex(nTiff);
        for (QCheckBox *pBox : pDialog->findChildren<QCheckBox *>()) {
            if (pBox->text() == UiText(147) || pBox->text() == UiText(173))
                pBox->setChecked(false);
        }
        FindButton(pDialog, UiText(103))->click();
    }
};

TEST_F(WindowSaveRulesTest, FailedSaveLeavesThePagesUnsavedAndClosingAsks)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    AddPage(window, 2, 0);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QString strFirst = window.Left()->Records()[0].strPath;
    // The second page's file cannot be read: its save fails.
    ASSERT_TRUE(QFile::remove(window.Left()->Records()[1].strPath));

    AnswerNextMessageBox(UiText(35));
    SaveAll(window, target.path(), 108);
    ASSERT_TRUE(WaitFor([&] { return !LastMessage().isEmpty() && !window.Left()->IsBusy(); }));
    EXPECT_EQ(LastMessage(), UiText(262));
    EXPECT_FALSE(g_bHasSavePicture);

    // Closing asks first; "cancel" keeps the window and the written page's file.
    AnswerNextMessageBox(UiText(36));
    window.close();
    EXPECT_EQ(LastMessage(), UiText(125));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(QFile::exists(strFirst));

    // Once every listed page is written, closing no longer asks.
    window.Left()->List()->item(1)->setSelected(true);
    window.Left()->List()->item(0)->setSelected(false);
    AnswerNextMessageBox(UiText(35));
    window.Left()->DeleteSelectedItems();
    ASSERT_TRUE(WaitFor([&] { return window.Left()->Names().size() == 1 && !window.Left()->IsBusy(); }));
    EXPECT_TRUE(g_bHasSavePicture);   // the page left was written by the save
    ClearMessage();
    window.close();
    EXPECT_TRUE(LastMessage().isEmpty());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowSaveRulesTest, OutcomesComeInAnInformationBox)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());

    AnswerNextMessageBox(UiText(35));
    SaveAll(window, target.path(), 108);
    ASSERT_TRUE(WaitFor([&] { return !LastMessage().isEmpty() && !window.Left()->IsBusy(); }));
    EXPECT_EQ(LastMessage(), UiText(123));
    EXPECT_EQ(LastMessageTitle(), UiText(122));
    EXPECT_EQ(LastMessageIcon(), QMessageBox::Information);
    EXPECT_TRUE(g_bHasSavePicture);

    // A folder that went away is told the same way, and the dialog comes back.
    const QString strGone = target.path() + QStringLiteral("/gone");
    AnswerNextMessageBox(UiText(35));
    window.Left()->saveImageFile(strGone, GetString(108), QStringLiteral("eng"), false, false, false, QString());
    EXPECT_EQ(LastMessage(), UiText(124));
    EXPECT_EQ(LastMessageTitle(), UiText(122));
    EXPECT_EQ(LastMessageIcon(), QMessageBox::Information);
    EXPECT_TRUE(window.Left()->SaveDialog()->isVisible());
    window.Left()->SaveDialog()->hide();
}

TEST_F(WindowSaveRulesTest, CancelForAllWritesOnlyTheFirstPageAndNumberingStartsAgain)
{
    MainWindow &window = Open();
    for (int n = 1; n <= 3; ++n)
        AddPage(window, n, 0);
    const QStringList names = window.Left()->Names();
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    QFile mine(target.filePath(names[1] + QStringLiteral(".jpeg")));
    WriteUserFile(mine.fileName(), "mine");
    g_nFileIndex = 9;

    // The overwrite question: tick "apply to all", press "cancel".
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!pBox || !pBox->checkBox())
            return;
        answer.stop();
        pBox->checkBox()->setChecked(true);
        FindButton(pBox, UiText(36))->click();
        AnswerNextMessageBox(UiText(35));   // then the outcome
    });
    answer.start();
    SaveAll(window, target.path(), 109);
    ASSERT_TRUE(WaitFor([&] { return !LastMessage().isEmpty() && !window.Left()->IsBusy(); }));
    EXPECT_TRUE(QFile::exists(target.filePath(names[0] + QStringLiteral(".jpeg"))));
    EXPECT_FALSE(QFile::exists(target.filePath(names[2] + QStringLiteral(".jpeg"))));
    ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
    EXPECT_EQ(mine.readAll(), QByteArray("mine"));
    EXPECT_EQ(g_nFileIndex, 1);
    EXPECT_FALSE(g_bHasSavePicture);   // two pages were not written
}

TEST_F(WindowSaveRulesTest, SaveChoicesAreWrittenWhenTheDialogIsDone)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    window.Left()->ShowSaveDialog();
    SaveImageDialog *pDialog = window.Left()->SaveDialog();
    pDialog->AddRecentFolder(target.path());
    ASSERT_TRUE(SelectCanonical(pDialog->findChildren<QComboBox *>().at(1), GetString(111)));
    pDialog->reject();

    // Written at once: no window close, no exit.
    TConfigData data;
    ASSERT_TRUE(ReadConfigFile(TopWidget::ConfigPath(), data));
    EXPECT_EQ(data.folders.value(data.nFolderIndex).second, target.path());
    EXPECT_EQ(data.nFormatIndex, 4);   // TIFF
}

TEST_F(WindowSaveRulesTest, TiffCompressionOfTheDialogReachesTheFilesAndIsKept)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);   // colour
    // A black-and-white page as the converter writes them: 1 bit, set bits white.
    QImage mono(120, 160, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    mono.fill(1);
    for (int y = 20; y < 60; ++y)
        for (int x = 10; x < 100; ++x)
            mono.setPixel(x, y, 0);
    tagTImageInfo bw = window.Left()->Records().at(0);
    bw.strPath = g_strDataPath + QStringLiteral("/2026-12-13-10:00:00_002.bmp");
    bw.strColor = GetString(16);
    ASSERT_TRUE(mono.save(bw.strPath, "BMP"));
    window.Left()->AddImage(QVariant::fromValue(bw));
    const QStringList names = window.Left()->Names();

    const struct {
        int nRow;                       // in the dialog's TIFF compression combo
        const char *pszColour, *pszBw;  // as tiffinfo names the schemes
    } cases[] = {{0, "None", "None"}, {1, "AdobeDeflate", "CCITT Group 4"}, {2, "LZW", "CCITT Group 4"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nRow);
        QTemporaryDir target;
        ASSERT_TRUE(target.isValid());
        AnswerNextMessageBox(UiText(35));
        SaveAll(window, target.path(), 111, c.nRow);
        ASSERT_TRUE(WaitFor([&] { return !LastMessage().isEmpty() && !window.Left()->IsBusy(); }));
        EXPECT_EQ(LastMessage(), UiText(123));
        for (int k = 0; k < 2; ++k) {
            const QString strFile = target.filePath(names[k] + QStringLiteral(".tiff"));
            QByteArray out;
            ASSERT_EQ(RunTool(QStringLiteral("tiffinfo"), {strFile}, &out), 0) << out.toStdString();
            EXPECT_TRUE(out.contains(QByteArrayLiteral("Compression Scheme: ") + (k ? c.pszBw : c.pszColour)))
                << out.toStdString();
        }
        // Kept with the dialog's other choices.
        TConfigData data;
        ASSERT_TRUE(ReadConfigFile(TopWidget::ConfigPath(), data));
        EXPECT_EQ(data.nTiffCompression, c.nRow);
    }

    // A new window (a new session) offers the last choice again.
    Close();
    MainWindow &again = Open();
    EXPECT_EQ(again.Left()->SaveDialog()->CurrentTiffCompression(), TiffCompression::Lzw);
}

} // namespace
