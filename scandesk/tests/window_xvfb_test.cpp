// The window under a real X server (Xvfb): pages scanned from the simulator
// through the window, pages reordered by a drag made with Qt's test
// functions, and screenshots of the window in both languages kept in the
// test output. Skipped on other platforms, where a drag cannot
// run.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <iostream>
#include <memory>

#include "appglobals.h"
#include "draglistwidget.h"
#include "informationlabel.h"
#include "leftwidget.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "scanner_sim.h"
#include "scanobj.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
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

// Drags the list's row nFrom onto row nTo with the mouse.
void DragRow(DragListWidget *pList, int nFrom, int nTo)
{
    QWindow *pWindow = pList->window()->windowHandle();
    const auto at = [&](int nRow) {
        return pList->viewport()->mapTo(pList->window(), pList->visualItemRect(pList->item(nRow)).center());
    };
    const QPoint from = at(nFrom), to = at(nTo);
    QTest::mousePress(pWindow, Qt::LeftButton, Qt::NoModifier, from);
    // The drag runs its own loop: the rest of the gesture arrives from there.
    QTimer::singleShot(100, pWindow, [=] {
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(pWindow, from + step * i, 30);
        QTest::mouseMove(pWindow, to, 30);
        QTest::mouseRelease(pWindow, Qt::LeftButton, Qt::NoModifier, to, 30);
    });
    QTest::mouseMove(pWindow, from + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseMove(pWindow, from + QPoint(2 * QApplication::startDragDistance() + 10, 0));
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
    pList->setCurrentRow(0);
    QSignalSpy dropped(pList, &DragListWidget::itemDroped);
    DragRow(pList, 0, 2);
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
        EnterScannerByAddress(window, QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1"));
        window.Top()->Engine()->SetScanPort(static_cast<quint16>(sim->TcpPort()));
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
        const QString strPath = SaveScreenshot(window, QStringLiteral("window-scan-%1").arg(QLatin1String(pszLocale)));
        std::cout << "screenshot: " << strPath.toStdString() << std::endl;
        Close();
    }
    InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
}
