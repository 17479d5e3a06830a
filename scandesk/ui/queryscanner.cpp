/*
 * A modal dialog in which the user picks a scanner, either from a table filled by a USB lookup and
 * by network discovery, or by choosing a model and typing an address by hand; a radio pair decides
 * which half is enabled. Network discovery runs through NetDiscovery: its progress drives a bar
 * that stands in for the network button, found models are added to the table and counted, and when
 * it finishes a label appears if nothing was counted. OK emits SelectScanner_sig with the chosen
 * model and address, and cancelling emits it with two empty strings, so a listener hears the
 * outcome either way.
 */
#include "queryscanner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>

#include "appglobals.h"
#include "deviceaddress.h"
#include "scannertable.h"
#include "uitext.h"
#include "uitranslation.h"
#include "usbcontext.h"
#include "xmessagebox.h"

QueryScanner::QueryScanner(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(UiText(70));
    setModal(true);
    resize(500, 520);

    // Two read-only columns, model and address, with single-row selection, because OnOK reads the
    // current row.
    m_pTable = new QTableWidget(0, 2, this);
    m_pTable->setHorizontalHeaderLabels({UiText(71), UiText(72)});
    m_pTable->setColumnWidth(0, 160);
    m_pTable->setColumnWidth(1, 170);
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();

    m_pUsbButton = new QPushButton(UiText(73), this);
    m_pNetButton = new QPushButton(UiText(74), this);
    // The bar takes the search button's room: the dialog keeps its width.
    m_pProgress = new QProgressBar(this);
    m_pProgress->setFixedHeight(25);
    m_pProgress->setMinimumWidth(0);
    m_pProgress->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_pProgress->hide();
    m_pNothingFound = new QLabel(UiExtraText(UiExtra::NothingFound), this);
    m_pNothingFound->hide();
    m_pClearButton = new QPushButton(UiText(75), this);

    auto *pSearchRadio = new QRadioButton(UiText(157), this);
    auto *pManualRadio = new QRadioButton(UiText(158), this);
    m_pModeGroup = new QButtonGroup(this);
    // Ids 0 and 1 matter: CheckRadioButton and OnOK treat id 1 as manual entry.
    m_pModeGroup->addButton(pSearchRadio, 0);
    m_pModeGroup->addButton(pManualRadio, 1);
    pSearchRadio->setChecked(true);

    m_pModelCombo = new QComboBox(this);
    m_pModelCombo->addItems(GetManualEntryModels());
    m_pAddrKindCombo = new QComboBox(this);
    // Canonical items let the code compare the address kind against GetString(159) and
    // GetString(160), whatever language is shown.
    SetCanonicalItems(m_pAddrKindCombo, {GetString(159), GetString(160)});
    m_pAddrEdit = new QLineEdit(this);

    auto *pCancel = new QPushButton(UiText(36), this);
    pCancel->setFixedWidth(150);
    auto *pOk = new QPushButton(UiText(35), this);
    pOk->setFixedWidth(160);

    auto *pGrid = new QGridLayout(this);
    pGrid->setContentsMargins(50, 30, 50, 30);
    pGrid->setHorizontalSpacing(10);
    pGrid->addWidget(pSearchRadio, 0, 0, 1, 3);
    pGrid->addWidget(m_pTable, 1, 0, 1, 3);
    auto *pSearchRow = new QHBoxLayout;
    pSearchRow->addWidget(m_pUsbButton);
    pSearchRow->addWidget(m_pNetButton);
    pSearchRow->addWidget(m_pProgress);
    pSearchRow->addWidget(m_pClearButton);
    pGrid->addLayout(pSearchRow, 2, 0, 1, 3);
    pGrid->addWidget(m_pNothingFound, 3, 0, 1, 3);
    pGrid->addWidget(pManualRadio, 4, 0, 1, 3);
    pGrid->addWidget(new QLabel(UiText(70), this), 5, 0);
    pGrid->addWidget(m_pModelCombo, 5, 1, 1, 2);
    pGrid->addWidget(m_pAddrKindCombo, 6, 0);
    pGrid->addWidget(m_pAddrEdit, 6, 1, 1, 2);
    pGrid->addWidget(pCancel, 7, 1, Qt::AlignRight);
    pGrid->addWidget(pOk, 7, 2, Qt::AlignRight);

    m_pDiscovery = new NetDiscovery(this);
    connect(m_pDiscovery, &NetDiscovery::ScannerFound, this, &QueryScanner::AddToTable);
    // Only supported models are counted, the same filter AddToTable applies; the count only
    // decides whether the nothing-found label appears.
    connect(m_pDiscovery, &NetDiscovery::ScannerFound, this, [this](const QString &strModel) {
        if (isSuportScanner(strModel))
            ++m_nFound;
    });
    connect(m_pDiscovery, &NetDiscovery::Progress, this, &QueryScanner::OnNetProgress);
    connect(m_pDiscovery, &NetDiscovery::Finished, this, &QueryScanner::OnNetFinished);

    connect(m_pUsbButton, &QPushButton::clicked, this, &QueryScanner::QueryUSB);
    connect(m_pNetButton, &QPushButton::clicked, this, &QueryScanner::QueryNet);
    connect(m_pClearButton, &QPushButton::clicked, this, &QueryScanner::OnClear);
    connect(m_pModeGroup, &QButtonGroup::idClicked, this, &QueryScanner::CheckRadioButton);
    // The validator follows the kind's canonical text, whatever the language.
    connect(m_pAddrKindCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int nIndex) { ChangeInputValidate(CanonicalText(m_pAddrKindCombo, nIndex)); });
    connect(pCancel, &QPushButton::clicked, this, &QueryScanner::reject);
    connect(pOk, &QPushButton::clicked, this, &QueryScanner::OnOK);

    // The first validator is set here because the index-change connection was made after the items
    // were added, so it has not fired yet.
    ChangeInputValidate(CanonicalText(m_pAddrKindCombo));
    // The dialog starts in search mode, with the manual fields disabled.
    CheckRadioButton(0);
}

void QueryScanner::QueryUSB(bool)
{
    m_pUsbButton->setEnabled(false);
    // The lookup is synchronous; the button is disabled meanwhile so it cannot be pressed again,
    // and each result goes through AddToTable's filter and duplicate check.
    for (const QString &strName : FindUsbScanners())
        AddToTable(strName, QStringLiteral("USB"));
    m_pUsbButton->setEnabled(true);
    m_pUsbButton->setFocus();
}

void QueryScanner::QueryNet(bool)
{
    StartNetQuery(NetDiscovery::DefaultRoutes());
}

void QueryScanner::StartNetQuery(const QList<DiscoveryRoute> &routes)
{
    m_pProgress->setValue(0);
    m_pProgress->show();
    m_pNetButton->hide();
    m_pNothingFound->hide();
    // The count restarts with each search, so the label reflects only this run.
    m_nFound = 0;
    // Lets the swapped bar and button repaint before discovery starts.
    QApplication::processEvents();
    m_pDiscovery->Start(routes);
}

bool QueryScanner::IsNetQueryRunning() const
{
    return m_pDiscovery->IsRunning();
}

void QueryScanner::OnNetProgress(int nTick, int nMaximum)
{
    // The maximum is set on each report, since discovery supplies it along with the tick.
    m_pProgress->setMaximum(nMaximum);
    m_pProgress->setValue(nTick);
}

void QueryScanner::OnNetFinished()
{
    m_pProgress->hide();
    m_pNetButton->show();
    m_pNetButton->setFocus();
    m_pNothingFound->setVisible(m_nFound == 0);
    emit NetQueryFinished();
}

void QueryScanner::OnClear()
{
    // Setting the row count to zero removes every row along with its items.
    m_pTable->setRowCount(0);
}

void QueryScanner::CheckRadioButton(int nId)
{
    // Id 1 is manual entry: the manual fields are enabled and the search widgets disabled, and id
    // 0 does the reverse.
    const bool bManual = nId == 1;
    m_pModelCombo->setEnabled(bManual);
    m_pAddrKindCombo->setEnabled(bManual);
    m_pAddrEdit->setEnabled(bManual);
    m_pTable->setEnabled(!bManual);
    m_pUsbButton->setEnabled(!bManual);
    m_pNetButton->setEnabled(!bManual);
    m_pClearButton->setEnabled(!bManual);
    if (bManual)
        m_pAddrEdit->setFocus();
}

void QueryScanner::ChangeInputValidate(const QString &strCurString)
{
    // Either kind may carry the device's port: "a.b.c.d:port", "[v6]:port".
    QString strPattern;
    if (strCurString == GetString(159)) {
        strPattern = QString::fromLatin1(kIpv4Pattern) + QStringLiteral("(:[0-9]{1,5})?");
    } else if (strCurString == GetString(160)) {
        const QString strV6 = QString::fromLatin1(kIpv6Pattern);
        // A bare address is accepted, or a bracketed one with an optional port, e.g.
        // "[fe80::1]:9100"; a port needs the brackets because the address itself contains colons.
        strPattern = QStringLiteral("(%1)|\\[(%1)\\](:[0-9]{1,5})?").arg(strV6);
    }
    // The old validator is deleted only after the new one is set, so the edit never holds a
    // deleted validator; any other kind gets no validator.
    QValidator *pOld = const_cast<QValidator *>(m_pAddrEdit->validator());
    m_pAddrEdit->setValidator(strPattern.isEmpty() ? nullptr
                                                   : new QRegularExpressionValidator(QRegularExpression(strPattern),
                                                                                     m_pAddrEdit));
    delete pOld;
}

void QueryScanner::AddToTable(const QString &strName, const QString &strAddr)
{
    // Unsupported models never reach the table.
    if (!isSuportScanner(strName))
        return;
    // Only an identical model and address pair is skipped; the same model at another address gets
    // its own row.
    for (int r = 0; r < m_pTable->rowCount(); ++r) {
        if (m_pTable->item(r, 0)->text() == strName && m_pTable->item(r, 1)->text() == strAddr)
            return;
    }
    const int nRow = m_pTable->rowCount();
    m_pTable->insertRow(nRow);
    m_pTable->setItem(nRow, 0, new QTableWidgetItem(strName));
    m_pTable->setItem(nRow, 1, new QTableWidgetItem(strAddr));
    m_pTable->scrollToBottom();
}

void QueryScanner::OnOK()
{
    if (m_pModeGroup->checkedId() != 1) {
        const int nRow = m_pTable->currentRow();
        // With no row selected a message is shown and the dialog stays open.
        if (nRow < 0) {
            XMessageBox(UiText(80), 0);
            return;
        }
        emit SelectScanner_sig(m_pTable->item(nRow, 0)->text(), m_pTable->item(nRow, 1)->text());
        accept();
        return;
    }
    const QString strAddr = m_pAddrEdit->text();
    const QString strKind = CanonicalText(m_pAddrKindCombo);
    const bool bIpKind = strKind == GetString(159) || strKind == GetString(160);
    QString strHost;
    quint16 nPort = 0;
    // The validator still lets unfinished text stand in the field, so the address is checked again
    // here: it must split into host and port, and for the two IP kinds the host must also be an IP
    // address.
    if (!SplitDeviceAddress(strAddr, strHost, nPort) || (bIpKind && !IsIpAddress(strHost))) {
        XMessageBox(UiText(162), 0);
        return;
    }
    // The whole typed text, port included, is emitted, not just the host.
    emit SelectScanner_sig(m_pModelCombo->currentText(), strAddr);
    accept();
}

void QueryScanner::reject()
{
    // Cancel, Escape and closing the window all report "nothing chosen".
    emit SelectScanner_sig(QString(), QString());
    // The base reject then closes the dialog with a rejected result.
    QDialog::reject();
}
