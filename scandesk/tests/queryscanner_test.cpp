// The scanner dialog, offscreen: network discovery against the simulator on
// the loopback, and the choices it reports.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "queryscanner.h"
#include "scanner_sim.h"
#include "scandesk_test_env.h"
#include "uitext.h"
#include "uitranslation.h"

namespace {
// Starts a simulator for the given model name and returns it even when Start fails; the failure is
// reported with EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions
// that return void.
std::unique_ptr<ScannerSim> StartSim(const char *pszModel)
{
    ScannerSimOptions options;
    options.strModel = pszModel;
    // Zero ports let each simulator take its own ports, which LoopbackRoute reads back through
    // SlpPort and MdnsPort, so two simulators can run side by side in one test.
    options.nTcpPort = 0;
    options.nSlpPort = 0;
    options.nMdnsPort = 0;
    auto sim = std::make_unique<ScannerSim>(options);
    std::string strError;
    EXPECT_TRUE(sim->Start(strError)) << strError;
    return sim;
}

DiscoveryRoute LoopbackRoute(const ScannerSim &sim)
{
    return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHost),
            static_cast<quint16>(sim.SlpPort()), static_cast<quint16>(sim.MdnsPort())};
}

// Reads the first two columns of every row, model then address, as plain text so a whole table can
// be compared in one expectation; each such cell must hold an item.
QList<QStringList> Rows(const QTableWidget *pTable)
{
    QList<QStringList> rows;
    for (int r = 0; r < pTable->rowCount(); ++r)
        rows << QStringList{pTable->item(r, 0)->text(), pTable->item(r, 1)->text()};
    return rows;
}

// Closes the message box the dialog is about to show, remembering its text.
void AnswerNextMessageBox(QString &strText)
{
    // With a zero delay the lambda runs only when events are next processed, which happens inside
    // the modal box's own loop. So this must be called before the call that opens the box, because
    // that call does not return until the box is closed. The label is found by the object name Qt
    // gives a message box's text; with no modal widget active, strText keeps its old value.
    QTimer::singleShot(0, [&strText] {
        if (QWidget *pBox = QApplication::activeModalWidget()) {
            strText = pBox->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))->text();
            pBox->close();
        }
    });
}
} // namespace

using QueryScannerTest = TempHomeTest;

// The query goes to two routes, one per simulator, and completion is signalled through
// NetQueryFinished, waited on for up to 20 seconds.
TEST_F(QueryScannerTest, NetworkQueryFindsTheSimulatorOnce)
{
    auto supported = StartSim("Kest LX-420");
    auto unknown = StartSim("Other Scanner 9");
    QueryScanner dialog;
    QSignalSpy finished(&dialog, &QueryScanner::NetQueryFinished);
    dialog.StartNetQuery({LoopbackRoute(*supported), LoopbackRoute(*unknown)});
    ASSERT_TRUE(WaitForSignals(finished, 1, 20000));
    EXPECT_FALSE(dialog.IsNetQueryRunning());
    // Both devices answered both requests twice; only the known model is listed, once.
    EXPECT_EQ(supported->DiscoveryAnswers(), 4);
    EXPECT_EQ(unknown->DiscoveryAnswers(), 4);
    // Four answers from each device still leave one row: the unknown model is left out and the
    // repeated answers of the supported one add no second row.
    EXPECT_EQ(Rows(dialog.ResultTable()),
              QList<QStringList>({{QStringLiteral("Kest LX-420"), QStringLiteral("127.0.0.1")}}));
    // The found address is also written to the log file that ReadLog returns.
    EXPECT_TRUE(ReadLog().contains(QStringLiteral("IP Address:127.0.0.1")));
}

// With no routes there is nothing to wait for; finishing in under 5000 ms, well inside the 10000
// ms wait, shows the query does not run a full search period.
TEST_F(QueryScannerTest, WithoutAddressesTheQueryEndsAfterOneTick)
{
    QueryScanner dialog;
    QSignalSpy finished(&dialog, &QueryScanner::NetQueryFinished);
    QElapsedTimer timer;
    timer.start();
    dialog.StartNetQuery({});
    ASSERT_TRUE(WaitForSignals(finished, 1, 10000));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_EQ(dialog.ResultTable()->rowCount(), 0);
}

TEST_F(QueryScannerTest, SearchThatFindsNothingSaysSoAndKeepsTheWidth)
{
    QueryScanner dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const int nWidth = dialog.width();
    // The empty-result note starts hidden and is shown only after a search ends with no rows.
    EXPECT_FALSE(dialog.NothingFoundNote()->isVisible());
    QSignalSpy finished(&dialog, &QueryScanner::NetQueryFinished);
    dialog.StartNetQuery({});
    // Lets the layout settle after the search starts, so the width is compared as the dialog looks
    // during the search.
    QApplication::processEvents();
    EXPECT_EQ(dialog.width(), nWidth);   // the bar takes the search button's room
    ASSERT_TRUE(WaitForSignals(finished, 1, 10000));
    EXPECT_TRUE(dialog.NothingFoundNote()->isVisible());
    EXPECT_EQ(dialog.width(), nWidth);
}

// AddToTable keeps a row only for a known model written in its exact case and ignores a pair
// already listed, so three calls give one row.
TEST_F(QueryScannerTest, ChoiceFromTheTable)
{
    QueryScanner dialog;
    QSignalSpy chosen(&dialog, &QueryScanner::SelectScanner_sig);
    dialog.AddToTable(QStringLiteral("Kest MF-312"), QStringLiteral("USB"));
    dialog.AddToTable(QStringLiteral("kest mf-312"), QStringLiteral("USB"));   // not a model: case differs
    dialog.AddToTable(QStringLiteral("Kest MF-312"), QStringLiteral("USB"));
    ASSERT_EQ(dialog.ResultTable()->rowCount(), 1);

    QString strMessage;
    AnswerNextMessageBox(strMessage);
    // With no current cell OnOK shows message 80 and emits nothing; the box is answered by the
    // timer armed just before.
    dialog.OnOK();   // nothing selected yet
    EXPECT_EQ(strMessage, GetString(80));
    EXPECT_EQ(chosen.count(), 0);

    // Making row 0 current is enough; OnOK then emits that row's model and address as two strings.
    dialog.ResultTable()->setCurrentCell(0, 0);
    dialog.OnOK();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0), (QList<QVariant>{QStringLiteral("Kest MF-312"), QStringLiteral("USB")}));
}

// Clicking the second radio button switches to typed entry: the line edit becomes enabled and the
// result table disabled.
TEST_F(QueryScannerTest, ManualEntryChecksTheAddress)
{
    QueryScanner dialog;
    QSignalSpy chosen(&dialog, &QueryScanner::SelectScanner_sig);
    dialog.findChildren<QRadioButton *>().at(1)->click();
    auto *pEdit = dialog.findChild<QLineEdit *>();
    ASSERT_TRUE(pEdit->isEnabled());
    EXPECT_FALSE(dialog.ResultTable()->isEnabled());

    // The first combo box holds models and the second the address kind, in the order findChildren
    // returns them.
    const auto combos = dialog.findChildren<QComboBox *>();
    QComboBox *pModel = combos.at(0);
    QComboBox *pKind = combos.at(1);
    for (int i = 0; i < pModel->count(); ++i)
        EXPECT_NE(pModel->itemText(i), QStringLiteral("Kest KB-530"));   // USB-only family

    // An empty text, an address with an octet above 255 and the all-zero address each get message
    // 162 and emit nothing.
    for (const char *pszBad : {"", "300.1.1.1", "0.0.0.0"}) {
        pEdit->setText(QString::fromLatin1(pszBad));
        QString strMessage;
        AnswerNextMessageBox(strMessage);
        dialog.OnOK();
        EXPECT_EQ(strMessage, GetString(162)) << pszBad;
    }
    EXPECT_EQ(chosen.count(), 0);

    // Under kind 160 a link-local IPv6 address with a scope suffix is accepted and emitted exactly
    // as typed, together with the model the model combo shows.
    pKind->setCurrentText(GetString(160));
    pEdit->setText(QStringLiteral("fe80::1%eth0"));
    dialog.OnOK();
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), pModel->currentText());
    EXPECT_EQ(chosen.at(0).at(1).toString(), QStringLiteral("fe80::1%eth0"));
}

// Each case picks an address kind by its text, types the address and presses OK; good cases must
// emit the typed text unchanged, bad ones show message 162.
TEST_F(QueryScannerTest, TypedAddressMayCarryAPort)
{
    QueryScanner dialog;
    dialog.show();
    QSignalSpy chosen(&dialog, &QueryScanner::SelectScanner_sig);
    dialog.findChildren<QRadioButton *>().at(1)->click();
    auto *pEdit = dialog.findChild<QLineEdit *>();
    QComboBox *pKind = dialog.findChildren<QComboBox *>().at(1);
    // Port 70000 is above the 65535 limit of a 16-bit port and is refused; a port after an IPv4
    // address or after a bracketed IPv6 address is kept.
    const struct { int nKind; const char *pszTyped; bool bGood; } cases[] = {
        {159, "127.0.0.1:9210", true},
        {159, "192.168.1.40", true},
        {159, "127.0.0.1:70000", false},
        {160, "[::1]:9210", true},
        {160, "fe80::1", true},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(SelectCanonical(pKind, GetString(c.nKind)));
        pEdit->clear();
        // Typing key by key sends each character through the edit's input handling as a user
        // would; the next line checks nothing was dropped or changed.
        QTest::keyClicks(pEdit, QString::fromLatin1(c.pszTyped));
        EXPECT_EQ(pEdit->text(), QString::fromLatin1(c.pszTyped));   // typed as it is, port and all
        chosen.clear();
        QString strMessage;
        if (!c.bGood)
            AnswerNextMessageBox(strMessage);
        dialog.OnOK();
        if (c.bGood) {
            ASSERT_EQ(chosen.count(), 1) << c.pszTyped;
            EXPECT_EQ(chosen.at(0).at(1).toString(), QString::fromLatin1(c.pszTyped));
            // The dialog is shown again so the next case starts from a visible dialog after an
            // accepted choice.
            dialog.show();
        } else {
            EXPECT_EQ(strMessage, GetString(162)) << c.pszTyped;
            EXPECT_EQ(chosen.count(), 0) << c.pszTyped;
        }
    }
}

// Both reject and close emit SelectScanner_sig with two empty strings, the pair that stands for no
// scanner chosen.
TEST_F(QueryScannerTest, CancelAndCloseReportNothingChosen)
{
    QueryScanner dialog;
    QSignalSpy chosen(&dialog, &QueryScanner::SelectScanner_sig);
    dialog.show();
    dialog.reject();
    dialog.show();
    dialog.close();
    ASSERT_EQ(chosen.count(), 2);
    for (const auto &args : chosen)
        EXPECT_EQ(args, (QList<QVariant>{QString(), QString()}));
}
