// The device's scan button through the window: the monitor reads the push
// command over the USB test socket, the top pane scans with the device's
// preset, and the left pane saves the pages in the file type it asked for,
// into the save dialog's folder, without a word.
#include <QDir>
#include <QTemporaryDir>

#include "appglobals.h"
#include "leftwidget.h"
#include "mainwindow.h"
#include "saveimagedialog.h"
#include "scanner_sim.h"
#include "scandesk_test_env.h"
#include "topwidget.h"
#include "window_support.h"

using WindowPushTest = WindowFixture;

TEST_F(WindowPushTest, ButtonPressScansAndSavesOneMergedPdf)
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.bUsb = true;
    options.play.nSheets = 2;
    // 150 dpi colour A4, feeder, one PDF; pressed once the window has made
    // its first look at USB (the simulated device offers a press to the first
    // connection that asks after it is due).
    options.pushes = {{3000, {0x56, 1, 2, 0, 2, 1, 1, 0}}};
    ScannerSim sim(options);
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    const QByteArray socket = QByteArrayLiteral("127.0.0.1:") + QByteArray::number(sim.TcpPort());
    qputenv("KEST_SCAN_USB_SOCKET", socket);

    MainWindow &window = Open();
    QTemporaryDir target;
    window.Left()->SaveDialog()->AddRecentFolder(target.path());
    AnswerNextMessageBox(QString());   // records any message; none may open
    // Polled every 3 seconds; then two pages and the save.
    QStringList firstPages;
    const bool bSaved = WaitFor([&] {
        if (firstPages.isEmpty() && !window.Left()->Names().isEmpty())
            firstPages = window.Left()->Names();
        return window.Top()->ScanState() == TopWidget::kStateIdle && !g_bPushScanSaving &&
               !QDir(target.path()).entryList({QStringLiteral("*.pdf")}).isEmpty();
    }, 60000);
    qunsetenv("KEST_SCAN_USB_SOCKET");
    ASSERT_TRUE(bSaved) << window.Left()->Names().size();
    EXPECT_TRUE(LastMessage().isEmpty()) << qPrintable(LastMessage());
    const QStringList pdfs = QDir(target.path()).entryList({QStringLiteral("*.pdf")});
    ASSERT_EQ(pdfs.size(), 1);
    // Named after the job's first page; the saved pages left the list as the
    // dialog's delete-after box asks by default.
    ASSERT_FALSE(firstPages.isEmpty());
    EXPECT_EQ(pdfs.first(), firstPages.first() + QStringLiteral(".pdf"));
    EXPECT_EQ(window.Left()->Names().size(), window.Left()->SaveDialog()->IsDeleteAfter() ? 0 : 2);
    QByteArray pages;
    ASSERT_EQ(RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), target.filePath(pdfs.first())}, &pages), 0);
    EXPECT_EQ(pages.trimmed(), QByteArray("2"));
}
