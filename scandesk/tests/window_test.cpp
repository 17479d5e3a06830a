// The main window on the offscreen platform (and under Xvfb): the panes and
// their wiring, the page list, the status reactions, the close rules, the
// configuration kept by the top pane and a scan started from the window.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <memory>

#include "bottomwidget.h"
#include "appglobals.h"
#include "configfile.h"
#include "draglistwidget.h"
#include "informationlabel.h"
#include "leftwidget.h"
#include "mainwidget.h"
#include "mainwindow.h"
#include "presets.h"
#include "saveimagedialog.h"
#include "queryscanner.h"
#include "scanner_sim.h"
#include "scanobj.h"
#include "scandesk_test_env.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "usbtransport.h"
#include "window_support.h"

using WindowTest = WindowFixture;

namespace {
// A device job that delivers one 64 x 64 colour page and then keeps the job
// open until the user stops it.
class PageThenWaitFamily : public ScanFamily {
public:
    void Run(ScanObj &scan) override
    {
        scan.ReportStatus(ScanStatus_Start);
        TScanInfo &page = scan.scanInfo;
        page.nBytesPerPixel = 3;
        page.nImageWidth = page.nReportWidth = 64;
        page.nImageHeight = page.nReportHeight = 64;
        if (scan.CreateDataFile() == ScanStatus_OK) {
            const QByteArray rows(64 * 64 * 3, char(0x80));
            scan.SaveDatatoFile(reinterpret_cast<const unsigned char *>(rows.constData()), rows.size());
            scan.CloseDataFile();
            scan.DataHandle();
        }
        while (!scan.bCancel)
            QThread::msleep(20);
        scan.ReportStatus(ScanStatus_Error_Cancel);
        scan.CloseScanHandle();
    }
};
} // namespace

TEST_F(WindowTest, PanesAndTheTopPaneToggle)
{
    MainWindow &window = Open();
    EXPECT_EQ(window.size(), QSize(1024, 600));
    EXPECT_EQ(window.Top()->height(), 160);
    EXPECT_EQ(window.Bottom()->height(), 103);
    EXPECT_GE(window.Left()->width(), 220);
    window.ShowTopWidget(0);
    EXPECT_EQ(window.TopPaneHeight(), 0);
    QTest::mouseClick(FindButton(window.Bottom(), UiText(41)), Qt::LeftButton);   // "add" brings it back
    EXPECT_EQ(window.TopPaneHeight(), 160);

    // The zoom slider and its label move together with the centre pane.
    window.Bottom()->ZoomSlider()->setValue(80);
    EXPECT_EQ(window.Bottom()->ZoomLabel()->text(), QStringLiteral("80%"));
    EXPECT_EQ(window.Centre()->Zoom(), 80);
}

TEST_F(WindowTest, PagesAreListedShownAndDeleted)
{
    MainWindow &window = Open();
    for (int n = 1; n <= 4; ++n)
        AddPage(window, n, 0);
    AddPage(window, 9, 3);   // a back page that belongs after page 2
    const QStringList names = window.Left()->Names();
    ASSERT_EQ(names.size(), 5);
    EXPECT_TRUE(names[2].endsWith(QLatin1String("_009"))) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(window.Left()->List()->item(2)->text(), names[2]);

    // Choosing a page shows it and its information.
    ClickRow(window, 1);
    EXPECT_FALSE(window.Centre()->ImageLabel()->pixmap(Qt::ReturnByValue).isNull());
    const QStringList values = window.Centre()->InformationPanel()->Values();
    EXPECT_EQ(values[0], UiText(11));
    EXPECT_EQ(values[4], QStringLiteral("120px * 160px"));
    EXPECT_EQ(values[5], QStringLiteral("0.05 MB"));

    // Deleting the last three selects the new last page; their files go.
    const QStringList paths = {window.Left()->Records()[2].strPath, window.Left()->Records()[4].strPath};
    window.Left()->List()->clearSelection();
    for (int r = 2; r < 5; ++r)
        window.Left()->List()->item(r)->setSelected(true);
    AnswerNextMessageBox(UiText(35));
    window.Left()->DeleteSelectedItems();
    ASSERT_TRUE(WaitFor([&] { return !window.Left()->IsBusy(); }));
    EXPECT_EQ(window.Left()->Names().size(), 2);
    EXPECT_EQ(window.Left()->List()->currentRow(), 1);
    EXPECT_EQ(LastMessage(), UiText(78));
    for (const QString &strPath : paths)
        EXPECT_FALSE(QFile::exists(strPath));
}

TEST_F(WindowTest, StatusReactions)
{
    MainWindow &window = Open();
    TopWidget *pTop = window.Top();
    pTop->ScanStatusHandle(ScanStatus_Start, 0);
    EXPECT_EQ(pTop->ScanButton()->text(), UiText(56));
    EXPECT_EQ(pTop->ScanState(), TopWidget::kStateScanning);
    EXPECT_TRUE(pTop->ScannerCombo()->isHidden());
    // Both sides of the first sheet are named at once: the label stays at
    // the page being received.
    pTop->ScanStatusHandle(ScanStatus_NewPage, 0);
    pTop->ScanStatusHandle(ScanStatus_NewPage, 0);
    EXPECT_EQ(pTop->PageLabel()->text(), UiText(119));
    pTop->ScanStatusHandle(ScanStatus_OK, 0);
    EXPECT_EQ(pTop->ScanButton()->text(), UiText(2));
    EXPECT_EQ(pTop->ScanState(), TopWidget::kStateIdle);
    EXPECT_FALSE(pTop->ScannerCombo()->isHidden());

    const struct { int nCode, nText; } errors[] = {
        {4, 81}, {11, 88}, {15, 127}, {17, 166}, {21, 135}, {27, 133}, {32, 163}, {35, 155}, {50, 218},
        // Device conditions without a text of their own: the general one.
        {46, 133}, {48, 133}, {51, 133}, {52, 133},
    };
    for (const auto &e : errors) {
        pTop->ScanStatusHandle(ScanStatus_Start, 0);
        AnswerNextMessageBox(UiText(35));
        pTop->ScanStatusHandle(e.nCode, 0);
        EXPECT_EQ(LastMessage(), UiText(e.nText)) << e.nCode;
        EXPECT_EQ(pTop->ScanState(), TopWidget::kStateIdle) << e.nCode;
        EXPECT_TRUE(pTop->ScanButton()->isEnabled()) << e.nCode;
    }
    pTop->ScanStatusHandle(ScanStatus_Start, 0);
    AnswerNextMessageBox(UiText(35));
    pTop->ScanStatusHandle(ScanStatus_Error_CreateFile, 0);
    EXPECT_EQ(LastMessage(), QStringLiteral("%1(%2)").arg(UiText(150), g_strDataPath));
    pTop->ScanStatusHandle(ScanStatus_Start, 0);
    ClearMessage();
    pTop->ScanStatusHandle(ScanStatus_Error_MFPCancle, 0);   // ends without a message
    EXPECT_EQ(pTop->ScanState(), TopWidget::kStateIdle);
    EXPECT_TRUE(LastMessage().isEmpty());

    // The job ends while pages are still converting: the pane waits for them.
    pTop->ScanStatusHandle(ScanStatus_Start, 0);
    g_nHasScanImageIndex = 1;
    g_nHasAddImageIndex = 0;
    pTop->ScanStatusHandle(ScanStatus_OK, 0);
    EXPECT_EQ(pTop->ScanState(), TopWidget::kStateScanning);
    AddPage(window, 1, 0);
    EXPECT_EQ(pTop->ScanState(), TopWidget::kStateIdle);
}

TEST_F(WindowTest, CloseRules)
{
    MainWindow &window = Open();
    AddPage(window, 1, 0);
    QFile other(g_strDataPath + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    const QString strPage = window.Left()->Records()[0].strPath;

    window.Top()->ScanStatusHandle(ScanStatus_Start, 0);
    AnswerNextMessageBox(UiText(35));
    window.close();
    EXPECT_EQ(LastMessage(), UiText(131));
    EXPECT_TRUE(window.isVisible());
    window.Top()->ScanStatusHandle(ScanStatus_OK, 0);

    AnswerNextMessageBox(UiText(36));
    window.close();
    EXPECT_EQ(LastMessage(), UiText(125));
    EXPECT_TRUE(window.isVisible());

    AnswerNextMessageBox(UiText(35));
    window.close();
    EXPECT_FALSE(window.isVisible());
    ASSERT_TRUE(WaitFor([&] { return !QFile::exists(strPage); }));
    EXPECT_TRUE(window.Left()->Names().isEmpty());
    // Only what the program made goes; the configuration is written.
    EXPECT_TRUE(QFile::exists(other.fileName()));
    EXPECT_TRUE(QFile::exists(TopWidget::ConfigPath()));
}

TEST_F(WindowTest, TopPaneKeepsItsSettings)
{
    {
        MainWindow &window = Open();
        window.Top()->SelectScanner(QStringLiteral("Kest JT-1140"), QStringLiteral("10.1.2.3"));
        window.Top()->ScannerDialog()->AddToTable(QStringLiteral("Kest MF-312"), QStringLiteral("USB"));
        ASSERT_TRUE(SelectCanonical(window.Top()->PreSetCombo(), GetString(7)));
        g_PreSetParaList[2].nThreshold = 200;
        g_nFileIndex = 17;
        Close();   // the top pane saves as it goes
    }
    g_PreSetParaList.clear();
    MainWindow &window = Open();
    QString strName, strAddr;
    ASSERT_TRUE(window.Top()->GetCurScanner(strName, strAddr));
    EXPECT_EQ(strName, QStringLiteral("Kest JT-1140"));
    EXPECT_EQ(strAddr, QStringLiteral("10.1.2.3"));
    EXPECT_EQ(window.Top()->CurPreSet(), GetString(7));
    EXPECT_EQ(CanonicalText(window.Top()->PreSetCombo()), GetString(7));
    ASSERT_EQ(g_PreSetParaList.size(), 6);
    EXPECT_EQ(g_PreSetParaList[2].nThreshold, 200);
    EXPECT_EQ(window.Top()->ScannerDialog()->ResultTable()->rowCount(), 1);
    EXPECT_EQ(g_nFileIndex, 17);
    // The JT-1140 is not family 3: no card preset, but the editing entry.
    QStringList items;
    for (int i = 0; i < window.Top()->PreSetCombo()->count(); ++i)
        items << CanonicalText(window.Top()->PreSetCombo(), i);
    EXPECT_FALSE(items.contains(GetString(138)));
    EXPECT_EQ(items.last(), GetString(10));
}

TEST_F(WindowTest, SaveDialogChoicesComeBackAfterARestart)
{
    QTemporaryDir older, newer;
    ASSERT_TRUE(older.isValid() && newer.isValid());
    // The save dialog's check boxes by their texts: select all, merge, open
    // the folder, delete after saving.
    const auto boxes = [](SaveImageDialog *pDialog) {
        QList<QCheckBox *> found;
        for (int nText : {149, 146, 147, 173}) {
            for (QCheckBox *pBox : pDialog->findChildren<QCheckBox *>()) {
                if (pBox->text() == GetString(nText))
                    found << pBox;
            }
        }
        return found;
    };
    {
        MainWindow &window = Open();
        SaveImageDialog *pDialog = window.Left()->SaveDialog();
        pDialog->AddRecentFolder(older.path());
        pDialog->AddRecentFolder(newer.path());
        pDialog->findChildren<QComboBox *>().at(1)->setCurrentText(GetString(110));
        const QList<QCheckBox *> found = boxes(pDialog);
        ASSERT_EQ(found.size(), 4);
        for (int i = 0; i < 4; ++i)
            found[i]->setChecked(i < 2);   // select all and merge on, the two after-save boxes off
        pDialog->show();
        pDialog->reject();   // closed without saving: the choices are kept all the same
        Close();
    }
    MainWindow &window = Open();
    SaveImageDialog *pDialog = window.Left()->SaveDialog();
    EXPECT_EQ(pDialog->CurrentFolder(), newer.path());
    EXPECT_EQ(pDialog->CurrentFormat(), GetString(110));
    const QComboBox *pFolders = pDialog->findChildren<QComboBox *>().at(0);
    ASSERT_EQ(pFolders->count(), 4);   // newer, older, home, "other..."
    EXPECT_EQ(pFolders->itemData(1).toString(), older.path());
    EXPECT_EQ(pFolders->itemData(2).toString(), QDir::homePath());
    const QList<QCheckBox *> found = boxes(pDialog);
    ASSERT_EQ(found.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(found[i]->isChecked(), i < 2) << i;
}

TEST_F(WindowTest, DamagedConfigurationGivesTheDefaults)
{
    QFile config(g_strDataPath + QStringLiteral("/Config.dat"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray::fromHex("bfffff10ffffffff7fffffff"));
    config.close();
    MainWindow &window = Open();
    EXPECT_EQ(window.Top()->CurPreSet(), GetString(5));
    EXPECT_EQ(g_PreSetParaList.size(), 6);
    EXPECT_EQ(CanonicalText(window.Top()->ScannerCombo(), 0), GetString(3));
}

TEST_F(WindowTest, ScanButtonNeedsAScannerAndReportsTheJobsEnd)
{
    MainWindow &window = Open();
    QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);   // no scanner yet
    EXPECT_EQ(window.Top()->ScanState(), TopWidget::kStateIdle);
    EXPECT_TRUE(window.Top()->ScanButton()->isEnabled());

    // A scanner entered by address that answers "busy": the job ends with
    // the busy message, shown once.
    SimPlay play;
    play.fault = SimFault::Busy;
    std::unique_ptr<ScannerSim> sim = StartSimulator(play);
    // The simulator's port comes with the address, as a user types it.
    EnterScannerByAddress(window, QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1:%1").arg(sim->TcpPort()));
    AnswerNextMessageBox(UiText(35));
    QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return !LastMessage().isEmpty(); }, 20000));
    EXPECT_EQ(LastMessage(), UiText(83));
    EXPECT_EQ(window.Top()->ScanState(), TopWidget::kStateIdle);
}

TEST_F(WindowTest, PageLabelCountsThePagesOfTheRunningJobOnly)
{
    // Feeder jobs one after another in one session, on each family the
    // simulator plays over the network: each job starts again at page 1, and
    // the label names the first page not yet received, never one ahead of
    // the paper (both sides of a sheet may be named when it starts).
    const struct { const char *pszModel; int nFamily, nSource; bool bUsb; } scanners[] = {
        {"Kest MF-312", 1, 12, false}, {"Kest LX-420", 2, 12, false}, {"Kest LX-450C", 5, 12, false},
        {"Kest MF-715", 7, 12, false}, {"Kest FA-830", 8, 12, false}, {"Kest JT-1150", 11, 12, false},
        {"Kest MF-318", 1, 13, false}, {"Kest KB-530", 3, 12, true},
        {"Kest MF-1020", 10, 12, true}, {"Kest JT-1140", 11, 13, true}, {"Kest FA-830", 8, 13, true},
    };
    const auto page = [](int n) { return UiText(119).replace(QLatin1Char('1'), QString::number(n)); };
    for (const auto &scanner : scanners) {
        SCOPED_TRACE(scanner.pszModel);
        MainWindow &window = Open();
        TopWidget *pTop = window.Top();
        ScannerSimOptions options = ScannerSimOptions::ForTests();
        options.strModel = scanner.pszModel;
        options.nFamily = scanner.nFamily;
        options.play.nSheets = 2;
        options.bUsb = scanner.bUsb;
        ScannerSim sim(options);
        std::string strError;
        ASSERT_TRUE(sim.Start(strError)) << strError;
        if (scanner.bUsb) {
            qputenv(kUsbSocketEnv, QByteArrayLiteral("127.0.0.1:") + QByteArray::number(sim.TcpPort()));
            pTop->SelectScanner(QLatin1String(scanner.pszModel), QStringLiteral("USB"));
        } else {
            EnterScannerByAddress(window, QLatin1String(scanner.pszModel), QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
        }
        ASSERT_TRUE(SelectCanonical(window.Top()->PreSetCombo(), GetString(6)));   // a feeder preset
        ASSERT_GE(FindPreSet(GetString(6)), 0);
        g_PreSetParaList[FindPreSet(GetString(6))].strSource = GetString(scanner.nSource);
        QStringList labels;     // the page label after each new page the engine names
        QStringList expected;   // the first page not yet received at that moment
        int nReceived = 0;
        QObject::connect(pTop->Engine(), &ScanObj::DataHandle_sig, pTop, [&](const QVariant &info) {
            nReceived += info.value<tagDataHandleInfo>().bDuplex ? 2 : 1;
        });
        QObject::connect(pTop->Engine(), &ScanObj::ScanStatus_sig, pTop, [&](int nCode, int) {
            if (nCode != ScanStatus_NewPage)
                return;
            labels << pTop->PageLabel()->text();
            expected << page(nReceived + 1);
        });
        for (int nJob = 1; nJob <= 2; ++nJob) {
            SCOPED_TRACE(nJob);
            labels.clear();
            expected.clear();
            nReceived = 0;
            const int nBefore = window.Left()->Names().size();
            QTest::mouseClick(pTop->ScanButton(), Qt::LeftButton);
            EXPECT_EQ(pTop->PageLabel()->text(), page(1));
            ASSERT_TRUE(WaitFor([&] {
                return window.Left()->Names().size() > nBefore && pTop->ScanState() == TopWidget::kStateIdle;
            }, 120000));
            const int nPages = scanner.nSource == 13 ? 4 : 2;
            ASSERT_EQ(window.Left()->Names().size(), nBefore + nPages);
            ASSERT_EQ(labels.size(), nPages);
            EXPECT_EQ(labels, expected);
            EXPECT_EQ(labels.front(), page(1));
        }
        Close();
        qunsetenv(kUsbSocketEnv);
    }
}

TEST_F(WindowTest, ExitStopsARunningScanAndKeepsItsPages)
{
    MainWindow &window = Open();
    std::unique_ptr<ScannerSim> sim = StartSimulator();
    EnterScannerByAddress(window, QStringLiteral("Kest MF-312"), QStringLiteral("127.0.0.1:%1").arg(sim->TcpPort()));
    ScanObj *pEngine = window.Top()->Engine();
    pEngine->RegisterFamily(ScanDriver::M, [] { return std::make_unique<PageThenWaitFamily>(); });
    QTest::mouseClick(window.Top()->ScanButton(), Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return window.Left()->Names().size() == 1; }, 20000));
    EXPECT_TRUE(window.Top()->IsJobRunning());
    EXPECT_EQ(window.Top()->ScanButton()->text(), UiText(56));

    AnswerNextMessageBox(UiText(35));   // none may open: nobody would answer at exit
    EXPECT_TRUE(window.Top()->StopForExit(6000));
    EXPECT_TRUE(LastMessage().isEmpty());
    EXPECT_FALSE(window.Top()->IsJobRunning());
    const QString strPage = window.Left()->Records()[0].strPath;
    EXPECT_TRUE(QFile::exists(strPage));
    EXPECT_EQ(QImage(strPage).size(), QSize(64, 64));
}
