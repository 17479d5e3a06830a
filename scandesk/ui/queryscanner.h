// The scanner dialog: lists supported scanners found on USB or answering a
// network query, or takes a model and an address typed by the user.
#pragma once

#include <QDialog>
#include <QList>

#include "netdiscovery.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class QueryScanner : public QDialog {
    Q_OBJECT
public:
    explicit QueryScanner(QWidget *parent = nullptr);

    // Runs a network query over the given routes (QueryNet uses every local
    // address).
    void StartNetQuery(const QList<DiscoveryRoute> &routes);
    bool IsNetQueryRunning() const;
    QTableWidget *ResultTable() const { return m_pTable; }
    // Shown after a network search that added no scanner.
    QLabel *NothingFoundNote() const { return m_pNothingFound; }

signals:
    // Model name and "USB" or the address; both empty when cancelled.
    void SelectScanner_sig(QString strName, QString strAddr);
    void NetQueryFinished();

public slots:
    void QueryUSB(bool bChecked = false);
    void QueryNet(bool bChecked = false);
    void OnClear();
    void CheckRadioButton(int nId);
    void ChangeInputValidate(const QString &strCurString);
    void OnOK();
    void AddToTable(const QString &strName, const QString &strAddr);
    void reject() override;

private slots:
    void OnNetProgress(int nTick, int nMaximum);
    void OnNetFinished();

private:
    QTableWidget *m_pTable;
    QPushButton *m_pUsbButton;
    QPushButton *m_pNetButton;
    QProgressBar *m_pProgress;
    QLabel *m_pNothingFound;
    int m_nFound = 0;                // supported scanners the running search found
    QPushButton *m_pClearButton;
    QButtonGroup *m_pModeGroup;
    QComboBox *m_pModelCombo;
    QComboBox *m_pAddrKindCombo;
    QLineEdit *m_pAddrEdit;
    NetDiscovery *m_pDiscovery;
};
