// The window under a real X server (Xvfb): pages scanned from the simulator
// through the window, pages reordered by a drag made with Qt's test
// functions, and screenshots in both languages kept in the test output (the
// first start, a search that finds nothing, a scanner on USB, the window
// after a scan, the save dialog with JPEG and with TIFF chosen and the
// editing panel). Skipped on other platforms, where a drag cannot run.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <iostream>
#include <memory>

#include "appglobals.h"
#include "draglistwidget.h"
#include "editlabel.h"
#include "informationlabel.h"
#include "leftwidget.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "queryscanner.h"
#include "saveimagedialog.h"
#include "scanner_sim.h"
#include "scanobj.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "usbtransport.h"
#include "window_support.h"

namespace {
// Screenshots go beside the test program, in "screenshots".
QString SaveScreenshot(QWidget &window, const QString &strName)
{
    const QString strFolder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(strFolder);
    const QString strPath = strFolder + QLatin1Char('/') + strName + QStringLiteral(".png");
    window.grab().save(strPath, "PNG");
    return strPath;
}

} // namespace

class WindowXvfbTest : public WindowFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        WindowFixture::SetUp();
    }
};

TEST_F(WindowXvfbTest, DragReordersThePagesAndTheirFiles)
{
    MainWindow &window = Open();
    for (int n = 1; n <= 4; ++n)
        AddPage(window, n, 0);
    DragListWidget *pList = window.Left()->List();
    const QStringList before = window.Left()->Names();
    pList->clearSelection();
    pList->setCurrentRow(0);
    QSignalSpy dropped(pList, &DragListWidget::itemDroped);
    DragRowWithMouse(pList, 0, 2);
    ASSERT_TRUE(WaitFor([&] { return dropped.count() > 0; }, 10000));
    EXPECT_EQ(dropped.at(0).at(0).toInt(), 0);
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 2);
    const QStringList after = window.Left()->Names();
    EXPECT_EQ(after, QStringList({before[1], before[2], before[0], before[3]}));
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_EQ(pList->item(i)->text(), after[i]);
        EXPECT_EQ(LeftWidget::PageName(window.Left()->Records()[i].strPath), after[i]);
    }
}

TEST_F(WindowXvfbTest, ScreenshotsInBothLanguages)
{
    for (const char *pszLocale : {"zh_CN", "en_GB"}) {
        InstallUiTranslation(QLocale(QString::fromLatin1(pszLocale)));
        MainWindow &window = Open();
        for (int n = 1; n <= 2; ++n)
            AddPage(window, n, 0);
        const bool bEnglish = pszLocale[0] == 'e';
        EXPECT_EQ(window.Top()->ScanButton()->text(), bEnglish ? QStringLiteral("Scan") : GetString(2));
        EXPECT_EQ(window.windowTitle(), bEnglish ? QStringLiteral("Kest Scanning Application") : g_strTitle);
        ClickRow(window, 1);
        window.Centre()->Information();
        QTest::qWait(200);
        const QString strPath = SaveScreenshot(window, QStringLiteral("window-pages-%1").arg(QLatin1String(pszLocale)));
        const QImage shot(strPath);
        EXPECT_EQ(shot.size(), window.size()) << strPath.toStdString();
        std::cout << "screenshot: " << strPath.toStdString() << std::endl;
        Close();
    }
    InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
}

TEST_F(WindowXvfbTest, ScansTwoPagesFromTheSimulator)
{
    // The scanner entered by address, the default preset, the scan button
    // pressed once per page; then the second page shown with its
    // information, in each language.
    for (const char *pszLocale : {"zh_CN", "en_GB"}) {
        InstallUiTranslation(QLocale(QString::fromLatin1(pszLocale)));
        MainWindow &window = Open();
        std::unique_ptr<ScannerSim> sim = StartSimulator();
        EnterScannerByAddress(window, QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1:%1").arg(sim->TcpPort()));
        EXPECT_EQ(window.Top()->CurPreSet(), GetString(5));
        AnswerNextMessageBox(UiText(35));   // none is expected
        for (int nPage = 1; nPage <= 2; ++nPage) {
            QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);
            ASSERT_TRUE(WaitFor([&] {
                return window.Left()->Names().size() == nPage && window.Top()->ScanState() == TopWidget::kStateIdle;
            }, 240000)) << "page " << nPage;
        }
        EXPECT_TRUE(LastMessage().isEmpty()) << LastMessage().toStdString();
        ClickRow(window, 1);
        window.Centre()->Information();
        QTest::qWait(200);
        const QStringList values = window.Centre()->InformationPanel()->Values();
        EXPECT_EQ(values.mid(0, 4), QStringList({UiText(11), UiText(14), UiText(19), UiText(25)}));
        for (const tagTImageInfo &page : window.Left()->Records()) {
            EXPECT_EQ(QImage(page.strPath).size(), QSize(page.nWidth, page.nHeight));
            EXPECT_GT(page.nWidth, 2000);
        }
        const QString strLocale = QLatin1String(pszLocale);
        // After the scan the newest page is shown without a click.
        window.Centre()->Information();
        QTest::qWait(200);
        EXPECT_FALSE(window.Centre()->ImageLabel()->pixmap(Qt::ReturnByValue).isNull());
        std::cout << "screenshot: " << SaveScreenshot(window, QStringLiteral("window-scan-%1").arg(strLocale)).toStdString()
                  << std::endl;

        // The save dialog with every page ticked, then the editing panel.
        window.Left()->ShowSaveDialog();
        SaveImageDialog *pSave = window.Left()->SaveDialog();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pSave));
        std::cout << "screenshot: " << SaveScreenshot(*pSave, QStringLiteral("save-dialog-%1").arg(strLocale)).toStdString()
                  << std::endl;
        // With TIFF chosen, its compression choice shows.
        ASSERT_TRUE(SelectCanonical(pSave->findChildren<QComboBox *>().at(1), GetString(111)));
        QTest::qWait(100);
        std::cout << "screenshot: "
                  << SaveScreenshot(*pSave, QStringLiteral("save-dialog-tiff-%1").arg(strLocale)).toStdString()
                  << std::endl;
        pSave->reject();
        window.Centre()->Edit();
        QTest::qWait(200);
        std::cout << "screenshot: " << SaveScreenshot(window, QStringLiteral("edit-adjust-%1").arg(strLocale)).toStdString()
                  << std::endl;
        window.Centre()->EditPanel()->Cut();
        QTest::qWait(200);
        std::cout << "screenshot: " << SaveScreenshot(window, QStringLiteral("edit-crop-%1").arg(strLocale)).toStdString()
                  << std::endl;
        Close();
    }
    InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
}

TEST_F(WindowXvfbTest, FirstStartAndTheScannerSearch)
{
    for (const char *pszLocale : {"zh_CN", "en_GB"}) {
        InstallUiTranslation(QLocale(QString::fromLatin1(pszLocale)));
        const QString strLocale = QLatin1String(pszLocale);
        {
            // No scanner anywhere: the combo says how to find one.
            QFile::remove(TopWidget::ConfigPath());   // a first start
            MainWindow &window = Open();
            EXPECT_EQ(window.Top()->ScannerCombo()->itemText(0), UiExtraText(UiExtra::NoScannerYet));
            QTest::qWait(200);
            std::cout << "screenshot: " << SaveScreenshot(window, QStringLiteral("start-%1").arg(strLocale)).toStdString()
                      << std::endl;

            // A network search that finds nothing says so.
            QueryScanner *pQuery = window.Top()->ScannerDialog();
            pQuery->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(pQuery));
            QSignalSpy finished(pQuery, &QueryScanner::NetQueryFinished);
            pQuery->StartNetQuery({});
            ASSERT_TRUE(WaitForSignals(finished, 1, 10000));
            EXPECT_TRUE(pQuery->NothingFoundNote()->isVisible());
            std::cout << "screenshot: "
                      << SaveScreenshot(*pQuery, QStringLiteral("search-nothing-%1").arg(strLocale)).toStdString()
                      << std::endl;
            pQuery->hide();
            Close();
        }
        {
            // A scanner on USB is listed and chosen at start.
            ScannerSimOptions options = ScannerSimOptions::ForTests();
            options.strModel = "Kest KB-530";
            options.nFamily = 3;
            options.bUsb = true;
            ScannerSim sim(options);
            std::string strError;
            ASSERT_TRUE(sim.Start(strError)) << strError;
            qputenv(kUsbSocketEnv, QByteArrayLiteral("127.0.0.1:") + QByteArray::number(sim.TcpPort()));
            MainWindow &window = Open();
            qunsetenv(kUsbSocketEnv);
            QString strName, strAddr;
            EXPECT_TRUE(window.Top()->GetCurScanner(strName, strAddr));
            EXPECT_EQ(strName, QStringLiteral("Kest KB-530"));
            EXPECT_EQ(strAddr, QStringLiteral("USB"));
            QTest::qWait(200);
            std::cout << "screenshot: " << SaveScreenshot(window, QStringLiteral("start-usb-%1").arg(strLocale)).toStdString()
                      << std::endl;
            Close();
        }
    }
    InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
}
