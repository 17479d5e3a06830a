/*
 * Runs the window's top bar: the scanner and preset choices, the scan button, and the status,
 * progress and page display that take the choices' place while a job runs. It owns the scan
 * engine, the converter and the push-scan monitor, each moved to a thread of its own and driven by
 * signals across threads. Engine status codes come back through ScanStatusHandle, which switches
 * between the scanning and idle layouts and ends jobs through FinishJob. The current scanner lives
 * as the text "name(address)" in item 0 of the scanner combo and the current preset in
 * m_strCurPreSet. Both are written to Config.dat, with the scanner list, the presets and the save
 * choices, whenever one of them changes.
 */
#include "topwidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include "appglobals.h"
#include "dataobj.h"
#include "deviceaddress.h"
#include "duplexscantipsdialog.h"
#include "leftwidget.h"
#include "logging.h"
#include "monobj.h"
#include "panebackground.h"
#include "progressbar.h"
#include "queryscanner.h"
#include "saveimagedialog.h"
#include "scannertable.h"
#include "scanobj.h"
#include "settingdlg.h"
#include "uitext.h"
#include "uitranslation.h"
#include "usbcontext.h"
#include "xmessagebox.h"

namespace {
// Final reports that end a job with a message: (status code, UI text).
const struct { int nCode, nText; } kErrorTexts[] = {
    {4, 81}, {5, 82}, {6, 83}, {7, 84}, {8, 85}, {9, 86}, {10, 87}, {11, 88},
    {15, 127}, {17, 166}, {21, 135}, {24, 134}, {25, 137}, {26, 132}, {27, 133},
    {32, 163}, {33, 164}, {34, 165}, {35, 155}, {38, 171}, {39, 175}, {49, 217}, {50, 218},
};
// A final report without a row above: "communication with the scanner
// failed, please scan again".
constexpr int kGeneralErrorText = 133;
} // namespace

TopWidget::TopWidget(LeftWidget *pLeft, QWidget *parent)
    : QWidget(parent),
      m_pLeft(pLeft),
      m_pScannerCaption(new QLabel(UiText(0), this)),
      m_pPreSetCaption(new QLabel(UiText(1), this)),
      m_pComboScanner(new QComboBox(this)),
      m_pComboPreSet(new QComboBox(this)),
      m_pScanButton(new QPushButton(UiText(2), this)),
      m_pStatusLabel(new QLabel(UiText(39), this)),
      m_pProgress(new ProgressBar(this)),
      m_pPageLabel(new QLabel(UiText(119), this)),
      m_pQuery(new QueryScanner(this)),
      m_pSettings(new SettingDlg(this)),
      m_pEngine(new ScanObj),
      m_pConverter(new DataObj), m_pMonitor(new MonObj)
{
    setFixedHeight(160);
    for (QLabel *pLabel : {m_pScannerCaption, m_pPreSetCaption, m_pStatusLabel, m_pPageLabel})
        pLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_pComboScanner->setFixedWidth(300);
    m_pComboPreSet->setFixedWidth(300);
    m_pScanButton->setMaximumWidth(120);
    m_pProgress->setFixedSize(400, 25);
    m_pProgress->setRange(0, 100);
    m_pPageLabel->setAlignment(Qt::AlignCenter);
    m_pPageLabel->setFixedWidth(400);
    auto *pPicture = new QLabel(this);
    pPicture->setPixmap(QPixmap(QStringLiteral(":/res/res/top_printer.bmp"))
                            .scaled(180, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    auto *pChoices = new QGridLayout;
    pChoices->addWidget(m_pScannerCaption, 0, 0);
    pChoices->addWidget(m_pComboScanner, 0, 1);
    pChoices->addWidget(m_pPreSetCaption, 1, 0);
    pChoices->addWidget(m_pComboPreSet, 1, 1);
    // The status label, progress bar and page label share grid cells with the captions and combos;
    // ShowScanning and ShowIdle hide one set and show the other.
    pChoices->addWidget(m_pStatusLabel, 0, 0, 1, 2, Qt::AlignCenter);
    pChoices->addWidget(m_pProgress, 1, 0, 1, 2, Qt::AlignCenter);
    pChoices->addWidget(m_pPageLabel, 2, 0, 1, 2, Qt::AlignCenter);
    auto *pLayout = new QHBoxLayout(this);
    pLayout->addWidget(pPicture);
    pLayout->addLayout(pChoices);
    pLayout->addWidget(m_pScanButton);
    pLayout->addStretch(1);
    m_pStatusLabel->hide();
    m_pProgress->hide();
    m_pPageLabel->hide();

    // Item 0 holds the current scanner, and the last item opens the scanner query (see
    // SelectChange_ComboScanner).
    SetCanonicalItems(m_pComboScanner, {GetString(3), GetString(4)});
    m_pComboScanner->setItemText(0, UiExtraText(UiExtra::NoScannerYet));

    DataObj::RegisterTypes();
    // Each worker is deleted on its own thread once that thread finishes, which the destructor
    // waits for.
    m_pEngine->moveToThread(&m_engineThread);
    connect(&m_engineThread, &QThread::finished, m_pEngine, &QObject::deleteLater);
    m_engineThread.start();
    m_pConverter->moveToThread(&m_converterThread);
    connect(&m_converterThread, &QThread::finished, m_pConverter, &QObject::deleteLater);
    m_converterThread.start();
    // The monitor is given the address of m_nScanState, so it sees the state this widget writes.
    m_pMonitor->SetScanState(&m_nScanState);
    m_pMonitor->moveToThread(&m_monitorThread);
    connect(&m_monitorThread, &QThread::finished, m_pMonitor, &QObject::deleteLater);
    connect(m_pMonitor, &MonObj::PushScan_sig, this, &TopWidget::PushScan);
    m_monitorThread.start();

    connect(m_pComboScanner, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &TopWidget::SelectChange_ComboScanner);
    connect(m_pComboPreSet, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int nIndex) {
        if (nIndex >= 0)
            SelectChange_ComboPreSet(CanonicalText(m_pComboPreSet, nIndex));
    });
    connect(m_pQuery, &QueryScanner::SelectScanner_sig, this, &TopWidget::SelectScanner);
    connect(m_pSettings, &SettingDlg::SelectPreSet_sig, this, &TopWidget::SelectPreSet);
    connect(m_pScanButton, &QPushButton::clicked, this, [this] { Scan(false); });
    connect(m_pEngine, &ScanObj::ShowDuplexWaitDlg_sig, this, &TopWidget::ShowDuplexWaitDlg);
    connect(m_pEngine, &ScanObj::HideDuplexWaitDlg_sig, this, &TopWidget::HideDuplexWaitDlg);
    connect(this, &TopWidget::Scan_sig, m_pEngine, &ScanObj::StartScan);
    // Blocking: the emitter waits until the engine's thread has run GetFlatbedType_K, so the
    // flatbed type written into the settings dialog's reference is ready for the CheckPreSet that
    // follows each emit.
    connect(this, &TopWidget::Inquiry_sig, m_pEngine, &ScanObj::GetFlatbedType_K, Qt::BlockingQueuedConnection);
    connect(m_pEngine, &ScanObj::ScanStatus_sig, this, &TopWidget::ScanStatusHandle);
    connect(m_pEngine, &ScanObj::DataHandle_sig, this, [this](const QVariant &info) {
        // A duplex hand-over counts as two pages; ScanStatus_NewPage uses this total so the page
        // label never runs ahead of the paper.
        m_nPagesHandedOver += info.value<tagDataHandleInfo>().bDuplex ? 2 : 1;
    });
    connect(m_pEngine, &ScanObj::SendEmpty_sig, this, &TopWidget::ShowEmptyMsg);
    connect(m_pConverter, &DataObj::SendEmpty_sig, this, &TopWidget::ShowEmptyMsg);

    // The left pane ends before this one: its save dialog's choices are
    // taken (and written) whenever the dialog is done with.
    if (m_pLeft) {
        connect(m_pLeft->SaveDialog(), &QDialog::finished, this, &TopWidget::SaveConfig);
        connect(m_pLeft->SaveDialog(), &SaveImageDialog::SaveImageSig, this, &TopWidget::SaveConfig);
    }
    // A missing or unreadable file, or one with no presets, falls back to the built-in presets.
    if (!LoadConfig())
        SetDefault();
    ListUsbScanners();
}

void TopWidget::ListUsbScanners()
{
    // Scanners on USB are known from the start; without a scanner chosen
    // yet, the first of them becomes the current one.
    const QStringList found = FindUsbScanners();
    for (const QString &strName : found)
        m_pQuery->AddToTable(strName, QStringLiteral("USB"));
    QString strName, strAddr;
    if (!found.isEmpty() && !GetCurScanner(strName, strAddr))
        SelectScanner(found.first(), QStringLiteral("USB"));
}

void TopWidget::KeepSaveChoices()
{
    if (m_pLeft)
        m_pLeft->SaveDialog()->GetStoredChoices(m_saveChoices);
}

TopWidget::~TopWidget()
{
    // Choices are written before the threads stop; the cancel request lets a running job end so
    // that the engine's thread can finish.
    SaveConfig();
    m_pEngine->RequestCancel();
    // The monitor first, so that no push command arrives at a closing window.
    for (QThread *pThread : {&m_monitorThread, &m_engineThread, &m_converterThread}) {
        pThread->quit();
        pThread->wait();
    }
}

QString TopWidget::ConfigPath()
{
    return g_strDataPath + QStringLiteral("/Config.dat");
}

void TopWidget::SetDefault()
{
    g_PreSetParaList = DefaultPresets();
    m_strCurPreSet = GetString(5);
    FillPreSetCombo();
}

bool TopWidget::LoadConfig()
{
    TConfigData data;
    if (!ReadConfigFile(ConfigPath(), data) || data.presets.isEmpty())
        return false;
    g_PreSetParaList = data.presets;
    // If the stored current preset is no longer in the list, the first stored preset becomes
    // current.
    m_strCurPreSet = FindPreSet(data.strPreSet) >= 0 ? data.strPreSet : data.presets.first().strName;
    // The stored presets keep their own gamma and threshold: the scanner's
    // defaults apply when the user picks a scanner, not at every start.
    if (!data.strScanner.isEmpty())
        ShowScanner(data.strScanner, data.strScannerAddr);
    m_pQuery->OnClear();
    for (const TTextPair &row : data.scannerRows)
        m_pQuery->AddToTable(row.first, row.second);
    m_pQuery->ResultTable()->scrollToBottom();
    FillPreSetCombo();
    // The file number continues only on the day it was saved, and never drops below 1; on any
    // other day it starts again at 1.
    g_nFileIndex = data.date == QDate::currentDate() ? qMax(1, data.nFileIndex) : 1;
    m_saveChoices = data;
    if (m_pLeft)
        m_pLeft->SaveDialog()->SetStoredChoices(data);
    return true;
}

void TopWidget::SaveConfig()
{
    KeepSaveChoices();
    TConfigData data = m_saveChoices;
    if (!GetCurScanner(data.strScanner, data.strScannerAddr))
        data.strScanner = data.strScannerAddr = QString();
    data.scannerRows.clear();
    const QTableWidget *pTable = m_pQuery->ResultTable();
    // At most kMaxScannerRows rows are kept, each holding the name from column 0 and the address
    // from column 1.
    for (int r = 0; r < pTable->rowCount() && r < kMaxScannerRows; ++r)
        data.scannerRows << TTextPair(pTable->item(r, 0)->text(), pTable->item(r, 1)->text());
    data.strPreSet = m_strCurPreSet;
    // Presets past kMaxPresets are not written.
    data.presets = g_PreSetParaList.mid(0, kMaxPresets);
    data.date = QDate::currentDate();
    data.nFileIndex = g_nFileIndex;
    WriteConfigFile(ConfigPath(), data);
}

void TopWidget::ResetConfig()
{
    ResetConfigFile(ConfigPath());
}

bool TopWidget::GetCurScanner(QString &strName, QString &strAddr) const
{
    // Item 0 reads "name(address)": for "Scan(USB)" the parentheses sit at 4 and 8, which gives
    // "Scan" and "USB". Text without both parentheses, or with an empty part, means no scanner has
    // been chosen.
    const QString strItem = CanonicalText(m_pComboScanner, 0);
    const int nOpen = strItem.indexOf(QLatin1Char('('));
    const int nClose = strItem.indexOf(QLatin1Char(')'), nOpen + 1);
    if (nOpen < 0 || nClose < 0)
        return false;
    strName = strItem.left(nOpen);
    strAddr = strItem.mid(nOpen + 1, nClose - nOpen - 1);
    return !strName.isEmpty() && !strAddr.isEmpty();
}

bool TopWidget::IsFamily3Scanner() const
{
    QString strName, strAddr;
    TScannerInfo info;
    return GetCurScanner(strName, strAddr) && GetScannerInfo(strName, info) && info.nFamily == 3;
}

void TopWidget::FillPreSetCombo()
{
    // The card preset is offered only by family-3 scanners.
    const bool bCard = IsFamily3Scanner();
    QStringList names;
    for (const TPreSetPara &para : g_PreSetParaList)
        if (bCard || para.strName != GetString(138))
            names << para.strName;
    // This last entry is the one that SelectChange_ComboPreSet treats as opening the settings
    // dialog.
    names << GetString(10);
    // Blocked so that refilling the combo does not reach SelectChange_ComboPreSet and rewrite the
    // configuration.
    const QSignalBlocker blocker(m_pComboPreSet);
    SetCanonicalItems(m_pComboPreSet, names);
    // When the current preset is not listed, for instance the card preset after switching away
    // from a family-3 scanner, the first entry becomes current.
    if (!SelectCanonical(m_pComboPreSet, m_strCurPreSet)) {
        m_pComboPreSet->setCurrentIndex(0);
        m_strCurPreSet = CanonicalText(m_pComboPreSet);
    }
}

void TopWidget::SelectChange_ComboScanner(int nIndex)
{
    // Only the last item acts. The combo is set back to item 0 without signals, so the scanner
    // shown stays, and the query dialog then runs modally and reports its choice through
    // SelectScanner.
    if (nIndex != m_pComboScanner->count() - 1)
        return;
    {
        const QSignalBlocker blocker(m_pComboScanner);
        m_pComboScanner->setCurrentIndex(0);
    }
    m_pQuery->exec();
}

void TopWidget::SelectScanner(QString strName, QString strAddr)
{
    if (strName.isEmpty())
        return;
    // Gamma and threshold of every preset are reset to this scanner's defaults, even when the same
    // scanner is picked again.
    m_pSettings->initDefaultThreshold(strName);
    ShowScanner(strName, strAddr);
    // Every preset is brought inside what this scanner offers (a family-3
    // scanner tells its flatbed first): the combo lists only presets it can do.
    if (IsFamily3Scanner())
        emit Inquiry_sig(m_pSettings->FlatbedType(), strAddr, strName);
    // Loops over a copy, since CheckPreSet may store the adjusted preset back into
    // g_PreSetParaList.
    for (const TPreSetPara &para : QList<TPreSetPara>(g_PreSetParaList))
        m_pSettings->CheckPreSet(strName, para.strName);
    SaveConfig();
}

void TopWidget::ShowScanner(const QString &strName, const QString &strAddr)
{
    // Uses the same format that GetCurScanner takes apart.
    const QString strItem = QStringLiteral("%1(%2)").arg(strName, strAddr);
    {
        const QSignalBlocker blocker(m_pComboScanner);
        m_pComboScanner->setItemText(0, strItem);
        m_pComboScanner->setItemData(0, strItem);
        m_pComboScanner->setCurrentIndex(0);
    }
    // Refilled because whether the card preset is offered depends on the scanner's family.
    FillPreSetCombo();
}

void TopWidget::SelectChange_ComboPreSet(const QString &strName)
{
    // An ordinary preset simply becomes current and is saved; only the last entry opens the
    // dialog.
    if (strName != GetString(10)) {
        m_strCurPreSet = strName;
        SaveConfig();
        return;
    }
    QString strScanner, strAddr;
    // With no scanner chosen, the names stay empty and are passed on as they are.
    GetCurScanner(strScanner, strAddr);
    // The check needs the family-3 flatbed as the device reports it.
    if (IsFamily3Scanner())
        emit Inquiry_sig(m_pSettings->FlatbedType(), strAddr, strScanner);
    m_pSettings->CheckPreSet(strScanner, m_strCurPreSet);
    m_pSettings->SetCurPreSet(strScanner, m_strCurPreSet);
    // Modal: the lines below run only after the dialog closes.
    m_pSettings->exec();
    // "Done" selected its preset; any other end goes back to the current one.
    SelectPreSet(m_strCurPreSet);
    SaveConfig();
}

void TopWidget::SelectPreSet(QString strName)
{
    if (!strName.isEmpty())
        m_strCurPreSet = strName;
    const QSignalBlocker blocker(m_pComboPreSet);
    SelectCanonical(m_pComboPreSet, m_strCurPreSet);
}

void TopWidget::PushScan(const QString &strScanner, const TPushJob &job)
{
    // Pushes that arrive while a job is busy or while the window is closing are logged and
    // dropped, not queued.
    if (m_nScanState != kStateIdle || m_bQuiet) {
        OutputString(QStringLiteral("push scan from %1 dropped: %2")
                         .arg(strScanner, m_bQuiet ? QStringLiteral("the window is closing") : QStringLiteral("busy")));
        return;
    }
    if (QWidget *pWindow = window()) {
        pWindow->show();
        pWindow->activateWindow();
        pWindow->raise();
    }
    emit ShowTopWidget_sig(1);
    m_strPushScanner = strScanner;
    m_push = job;
    Scan(true);
}

void TopWidget::Scan(bool bPushScan)
{
    // Pressing scan during a job, or in either busy state, requests a cancel and disables the
    // button until a later status report enables it again.
    switch (m_nScanState) {
    case kStateScanning:
    case ScanStatus_Busy_Prepare:
    case ScanStatus_Busy:
        m_pEngine->RequestCancel();
        m_pScanButton->setEnabled(false);
        return;
    default:
        break;
    }
    QString strName, strAddr;
    TPreSetPara para;
    if (bPushScan) {
        strName = m_strPushScanner;
        // A push job always uses USB and the job's own preset, skipping the port setup and preset
        // check of a manual scan.
        strAddr = QStringLiteral("USB");
        para = m_push.preset;
    } else {
        if (!GetCurScanner(strName, strAddr))
            return;
        // An address may name the device's port ("host:port").
        quint16 nPort = 0;
        const QString strTyped = strAddr;
        // An address that does not split aborts the scan without a message; a port of 0 keeps the
        // engine on its standard ports.
        if (!SplitDeviceAddress(strTyped, strAddr, nPort))
            return;
        if (nPort)
            m_pEngine->SetScanPort(nPort);
        else
            m_pEngine->UseStandardPorts();
        if (IsFamily3Scanner())
            emit Inquiry_sig(m_pSettings->FlatbedType(), strAddr, strName);
        // A preset that had to be adjusted is saved before its copy is handed to the engine.
        if (m_pSettings->CheckPreSet(strName, m_strCurPreSet))
            SaveConfig();
        para = m_pSettings->GetPreSetPara(m_strCurPreSet);
    }
    g_bPushScan = bPushScan;
    // Both counters start at 0; FinishJob compares added pages against scanned pages to tell
    // whether conversion is still running.
    g_nHasScanImageIndex = 0;
    g_nHasAddImageIndex = 0;
    if (bPushScan)
        m_pLeft->PushScanStart(m_push);
    m_pEngine->SetScanParam(strName, strAddr, para);
    m_bJobRunning = true;
    emit Scan_sig();
    m_pScanButton->setEnabled(false);
    // Any source other than GetString(11) counts as a feeder job: it shows the page label and
    // takes the per-page path in FinishJob.
    m_bAdf = para.strSource != GetString(11);
    m_nPageCounter = 0;
    m_nPagesHandedOver = 0;
    m_pPageLabel->setText(UiText(119));
}

void TopWidget::SetChoicesVisible(bool bVisible)
{
    m_pScannerCaption->setVisible(bVisible);
    m_pPreSetCaption->setVisible(bVisible);
    m_pComboScanner->setVisible(bVisible);
    m_pComboPreSet->setVisible(bVisible);
}

void TopWidget::ShowScanning(bool bBusy)
{
    // A busy state sets the range 0 to 0, and other states set 0 to 100; the value restarts at 0
    // either way.
    m_pProgress->setRange(0, bBusy ? 0 : 100);
    m_pProgress->setValue(0);
    m_pScanButton->setText(UiText(56));
    SetChoicesVisible(false);
    m_pStatusLabel->setText(UiText(39));
    m_pStatusLabel->show();
    m_pProgress->show();
    m_pPageLabel->setVisible(m_bAdf);
    m_pScanButton->setEnabled(true);
}

void TopWidget::ShowIdle()
{
    m_pScanButton->setText(UiText(2));
    SetChoicesVisible(true);
    m_pStatusLabel->hide();
    m_pProgress->hide();
    m_pPageLabel->hide();
    // Idle is the only state in which PushScan accepts a push.
    m_nScanState = kStateIdle;
    m_pScanButton->setEnabled(true);
}

void TopWidget::FinishJob()
{
    m_bJobRunning = false;
    // Conversion has caught up with scanning, so the bar goes back to idle before the deferred
    // empty-page message and the push end.
    if (g_nHasAddImageIndex >= g_nHasScanImageIndex) {
        m_pLeft->SetWaiting(false);
        ShowIdle();
        if (m_bEmptyPage) {
            m_bEmptyPage = false;
            ShowError(UiText(205));
        }
        if (g_bPushScan)
            m_pLeft->PushScanEnd();
        return;
    }
    // Pages are still being converted: the left pane reports their arrival.
    m_pLeft->SetWaiting(true);
    // Still converting: a flatbed job keeps the scanning layout, while a feeder job shows the busy
    // layout and the page being awaited.
    if (!m_bAdf) {
        ShowScanning(false);
        m_nScanState = kStateScanning;
        return;
    }
    ShowScanning(true);
    m_nScanState = kStateScanning;
    m_pStatusLabel->setText(UiText(193));
    // For example, with 2 pages added and 5 counted, each '1' in the page label's text becomes "3
    // / 5".
    ScanStatusHandle(kReportPageOf, g_nHasAddImageIndex + 1);
}

void TopWidget::ShowError(const QString &strText)
{
    // Kept quiet while exiting, so that no message box blocks the wait in StopForExit.
    if (!m_bQuiet)
        XMessageBox(strText, 0);
}

void TopWidget::ScanStatusHandle(int nCode, int nValue)
{
    switch (nCode) {
    case ScanStatus_Start:
        ShowScanning(false);
        m_nScanState = kStateScanning;
        return;
    case ScanStatus_Busy:
    case ScanStatus_Busy_Prepare:
        ShowScanning(true);
        // The busy code itself is stored, so that Scan recognises it and cancels.
        m_nScanState = nCode;
        return;
    case kReportRestart:
        ShowScanning(true);
        m_nScanState = kStateScanning;
        return;
    case ScanStatus_OK:
    // Success and a cancel from the device both end the job without a message.
    case ScanStatus_Error_MFPCancle:
        FinishJob();
        return;
    case ScanStatus_Progress:
        m_pProgress->setValue(nValue);
        return;
    case ScanStatus_NewPage:
        // Pages are named when they start, both sides of a sheet at once on
        // some scanners: the label shows the first page still being received,
        // so that it never runs ahead of the paper.
        ++m_nPageCounter;
        // Example: the third page starting while one page has been handed over shows page 2.
        m_pPageLabel->setText(
            UiText(119).replace(QLatin1Char('1'), QString::number(qMin(m_nPageCounter, m_nPagesHandedOver + 1))));
        return;
    case ScanStatus_ProgressRange:
        m_pProgress->setRange(0, nValue);
        m_pProgress->setValue(0);
        m_pProgress->show();
        return;
    case kReportPageOf:
        m_pPageLabel->setText(
            UiText(119).replace(QLatin1Char('1'), QStringLiteral("%1 / %2").arg(nValue).arg(m_nPageCounter)));
        return;
    case ScanStatus_Error_CreateFile:
        // The button is enabled before FinishJob, and the message adds g_strDataPath in
        // parentheses.
        m_pScanButton->setEnabled(true);
        FinishJob();
        ShowError(QStringLiteral("%1(%2)").arg(UiText(150), g_strDataPath));
        return;
    default:
        break;
    }
    // Codes that IsFinalStatus does not count as final are ignored here.
    if (!IsFinalStatus(nCode))
        return;
    // Every other code ends the job; one without a text of its own shows the
    // general one.
    int nText = kGeneralErrorText;
    // Every row is checked; a code that appears nowhere keeps the general text.
    for (const auto &error : kErrorTexts) {
        if (error.nCode == nCode)
            nText = error.nText;
    }
    m_pScanButton->setEnabled(true);
    FinishJob();
    ShowError(UiText(nText));
}

bool TopWidget::StopForExit(int nWaitMs)
{
    if (!m_bJobRunning)
        return true;
    // Quiet is set first, so the ending job shows no message. Events are then processed in 20 ms
    // steps so that the engine's queued status reports reach FinishJob, which clears
    // m_bJobRunning. Returns false if nWaitMs passes first.
    m_bQuiet = true;
    m_pEngine->RequestCancel();
    QElapsedTimer timer;
    timer.start();
    while (m_bJobRunning && timer.elapsed() < nWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return !m_bJobRunning;
}

void TopWidget::ShowDuplexWaitDlg()
{
    // Created when first needed and reused until HideDuplexWaitDlg, which hides it and leaves its
    // deletion to the event loop.
    if (!m_pTips)
        m_pTips = new DuplexScanTipsDialog(this);
    m_pTips->show();
}

void TopWidget::HideDuplexWaitDlg()
{
    if (!m_pTips)
        return;
    m_pTips->hide();
    m_pTips->deleteLater();
    m_pTips = nullptr;
}

void TopWidget::ShowEmptyMsg()
{
    // Only noted here; FinishJob shows the message once the job is over and clears the flag.
    m_bEmptyPage = true;
}

void TopWidget::paintEvent(QPaintEvent *)
{
    PaintPaneBackground(this, QColor(73, 73, 73), QColor(37, 37, 37));
}
