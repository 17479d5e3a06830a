// Manual duplex in the window: the turn-over prompt stays while the scanner
// waits for the user, longer than a network read waits, and goes when the
// backs come or the user stops.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

#include "leftwidget.h"
#include "mainwindow.h"
#include "duplexscantipsdialog.h"
#include "presets.h"
#include "scanner_sim.h"
#include "scoped_env.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {
using WindowDuplexTest = WindowFixture;

bool PromptShown(const MainWindow &window)
{
    for (const DuplexScanTipsDialog *pTips : window.findChildren<DuplexScanTipsDialog *>()) {
        if (pTips->isVisible())
            return true;
    }
    return false;
}
} // namespace

TEST_F(WindowDuplexTest, TurnOverPromptWaitsForTheUserOrTheirStop)
{
    // Reads give up after 1 s here; the user takes 4 s, or stops at the prompt.
    const ScopedEnv shortReads("KEST_SCAN_READ_TIMEOUT_MS", "1000");
    MainWindow &window = Open();
    struct Case {
        int nTurnWaitMs;
        bool bStop;
        int nPages;   // listed after the job
    } const cases[] = {{4000, false, 4}, {600000, true, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bStop ? "stopped" : "waited");
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.nFamily = 11;
        options.strModel = "Kest JT-1150";
        options.play.nSheets = 2;
        options.play.nTurnWaitMs = c.nTurnWaitMs;
        ScannerSim sim(options);
        std::string strError;
        ASSERT_TRUE(sim.Start(strError)) << strError;
        EnterScannerByAddress(window, QStringLiteral("Kest JT-1150"), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
        for (TPreSetPara &para : g_PreSetParaList) {
            if (para.strName == window.Top()->CurPreSet()) {
                para.strSource = GetString(38);
                para.strColor = GetString(15);
                para.strResolution = GetString(17);
                para.strArea = GetString(23);
            }
        }
        // Every message box is answered and its text kept.
        QStringList messages;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                messages << pBox->text();
                FindButton(pBox, UiText(35))->click();
            }
        });
        answer.start(20);
        QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return PromptShown(window); }, 60000));
        if (c.bStop)
            QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);
        ASSERT_TRUE(WaitFor([&] { return !window.Top()->IsJobRunning(); }, 60000));
        ASSERT_TRUE(WaitFor([&] { return window.Left()->Names().size() == c.nPages; }, 60000))
            << window.Left()->Names().join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(PromptShown(window));
        EXPECT_EQ(messages, c.bStop ? QStringList{UiText(166)} : QStringList());
    }
}
