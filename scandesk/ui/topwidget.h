// The top pane: scanner and preset choice, the scan/stop button and the job's
// progress. It owns the scan engine and the page converter, each on a thread
// of its own, the preset list's
// storage ("Config.dat"), the scanner dialog and the settings dialog.
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>

#include "configfile.h"
#include "pushcommand.h"

class DataObj;
class DuplexScanTipsDialog;
class LeftWidget;
class MonObj;
class ProgressBar;
class QComboBox;
class QLabel;
class QPushButton;
class QueryScanner;
class ScanObj;
class SettingDlg;

class TopWidget : public QWidget {
    Q_OBJECT
public:
    enum { kStateIdle = 1, kStateScanning = 0 };
    // Reports of the window's own beside the engine's status codes.
    enum {
        kReportPageOf = 42,    // from the left pane: page n of those announced is in
        kReportRestart = 43,   // busy again within the same job
    };

    explicit TopWidget(LeftWidget *pLeft, QWidget *parent = nullptr);
    ~TopWidget() override;

    void SetDefault();
    bool LoadConfig();
    static void ResetConfig();
    static QString ConfigPath();

    int ScanState() const { return m_nScanState; }
    MonObj *Monitor() const { return m_pMonitor; }
    // Between the start of a job and the engine's final report.
    bool IsJobRunning() const { return m_bJobRunning; }
    // Exit while scanning: asks the engine to stop and waits up to nWaitMs
    // for its final report, without showing messages. True when it came.
    bool StopForExit(int nWaitMs);

    // Current scanner of the combo: false while none is chosen.
    bool GetCurScanner(QString &strName, QString &strAddr) const;
    QString CurPreSet() const { return m_strCurPreSet; }

    ScanObj *Engine() const { return m_pEngine; }
    DataObj *Converter() const { return m_pConverter; }
    SettingDlg *Settings() const { return m_pSettings; }
    QueryScanner *ScannerDialog() const { return m_pQuery; }
    QComboBox *ScannerCombo() const { return m_pComboScanner; }
    QComboBox *PreSetCombo() const { return m_pComboPreSet; }
    QPushButton *ScanButton() const { return m_pScanButton; }
    QLabel *PageLabel() const { return m_pPageLabel; }
    ProgressBar *Progress() const { return m_pProgress; }

signals:
    void Scan_sig();
    // Family 3: asks the engine for the device's flatbed type (blocking).
    void Inquiry_sig(int &nValue, QString strAddr, QString strPrinterNm);
    void ShowTopWidget_sig(int nFlag);

public slots:
    // Writes "Config.dat" at once: presets, scanner and save choices are kept
    // even when the session ends without closing the window.
    void SaveConfig();
    // The scan button; bPushScan: the job the device's button asked for.
    void Scan(bool bPushScan = false);
    // From the push-scan monitor: scan with its preset when idle.
    void PushScan(const QString &strScanner, const TPushJob &job);
    void ScanStatusHandle(int nCode, int nValue);
    void SelectChange_ComboScanner(int nIndex);
    void SelectChange_ComboPreSet(const QString &strName);
    void SelectScanner(QString strName, QString strAddr);
    void SelectPreSet(QString strName);
    void ShowDuplexWaitDlg();
    void HideDuplexWaitDlg();
    void ShowEmptyMsg();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void KeepSaveChoices();
    void ListUsbScanners();
    void FillPreSetCombo();
    // Item 0 of the scanner combo becomes "name(address)".
    void ShowScanner(const QString &strName, const QString &strAddr);
    bool IsFamily3Scanner() const;
    void SetChoicesVisible(bool bVisible);
    void ShowScanning(bool bBusy);
    void ShowIdle();
    void FinishJob();
    void ShowError(const QString &strText);

    QPointer<LeftWidget> m_pLeft;   // gone before this pane when the window ends
    QLabel *m_pScannerCaption;
    QLabel *m_pPreSetCaption;
    QComboBox *m_pComboScanner;
    QComboBox *m_pComboPreSet;
    QPushButton *m_pScanButton;
    QLabel *m_pStatusLabel;
    ProgressBar *m_pProgress;
    QLabel *m_pPageLabel;

    QString m_strCurPreSet;
    // Read by the push-scan monitor on its own thread.
    std::atomic<int> m_nScanState{kStateIdle};
    bool m_bJobRunning = false;
    bool m_bAdf = false;
    int m_nPageCounter = 0;         // pages the engine has named in this job
    int m_nPagesHandedOver = 0;     // pages it has finished and handed to the converter
    bool m_bEmptyPage = false;
    bool m_bQuiet = false;          // exiting: no message boxes
    TConfigData m_saveChoices;      // the save dialog's choices as last read or written

    DuplexScanTipsDialog *m_pTips = nullptr;
    QueryScanner *m_pQuery;
    SettingDlg *m_pSettings;
    ScanObj *m_pEngine;
    QThread m_engineThread;
    DataObj *m_pConverter;
    QThread m_converterThread;
    MonObj *m_pMonitor;
    QThread m_monitorThread;
    QString m_strPushScanner;       // the job the device asked for
    TPushJob m_push;
};
