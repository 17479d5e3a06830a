// The save dialog's widgets, checks and the SaveImageSig it emits.
#include "saveimagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "appglobals.h"
#include "logging.h"
#include "uitext.h"
#include "xmessagebox.h"

SaveImageDialog::SaveImageDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(GetString(114));
    m_folders.append({QDir::home().dirName().isEmpty() ? QDir::homePath() : QDir::home().dirName(), QDir::homePath()});

    m_folderCombo = new QComboBox(this);
    m_formatCombo = new QComboBox(this);
    for (int n : {107, 108, 109, 110, 111, 140})
        m_formatCombo->addItem(GetString(n));
    m_formatCombo->setCurrentText(GetString(109));

    m_list = new QListWidget(this);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    m_list->setMinimumWidth(350);
    m_list->setMaximumHeight(200);

    m_selectAll = new QCheckBox(GetString(149), this);
    m_merge = new QCheckBox(GetString(146), this);
    m_name = new QLineEdit(this);
    m_name->setEnabled(false);
    m_openFolder = new QCheckBox(GetString(147), this);
    m_openFolder->setChecked(true);
    m_deleteAfter = new QCheckBox(GetString(173), this);
    m_deleteAfter->setChecked(true);
    auto *close = new QPushButton(GetString(153), this);
    auto *save = new QPushButton(GetString(103), this);
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_folderCombo);
    layout->addWidget(m_formatCombo);
    layout->addWidget(m_list);
    layout->addWidget(m_selectAll);
    auto *mergeRow = new QHBoxLayout;
    mergeRow->addWidget(m_merge);
    mergeRow->addWidget(m_name);
    layout->addLayout(mergeRow);
    layout->addWidget(m_openFolder);
    layout->addWidget(m_deleteAfter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    FillFolderCombo();
    OnFormatChanged(m_formatCombo->currentText());
    connect(m_folderCombo, QOverload<int>::of(&QComboBox::activated), this, &SaveImageDialog::OnFolderChosen);
    connect(m_formatCombo, &QComboBox::currentTextChanged, this, &SaveImageDialog::OnFormatChanged);
    connect(m_list, &QListWidget::itemChanged, this, &SaveImageDialog::OnItemChanged);
    connect(m_selectAll, &QCheckBox::clicked, this, &SaveImageDialog::OnSelectAll);
    connect(m_merge, &QCheckBox::toggled, this, &SaveImageDialog::OnMergeToggled);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SaveImageDialog::OnSave);
}

void SaveImageDialog::FillFolderCombo()
{
    m_bFilling = true;
    m_folderCombo->clear();
    for (const auto &folder : m_folders)
        m_folderCombo->addItem(QIcon(QStringLiteral(":/res/res/folder_icon.bmp")), folder.first, folder.second);
    m_folderCombo->addItem(GetString(106));
    m_folderCombo->setCurrentIndex(qBound(0, m_nLastFolder, m_folders.size() - 1));
    m_bFilling = false;
}

void SaveImageDialog::setFileList(const QStringList &names)
{
    m_bFilling = true;
    m_list->clear();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    m_bFilling = false;
    m_selectAll->setChecked(false);
    UpdateMergeName();
}

void SaveImageDialog::show()
{
    QList<QPair<QString, QString>> kept;
    for (const auto &folder : m_folders) {
        if (QDir(folder.second).exists())
            kept.append(folder);
    }
    if (kept.isEmpty())
        kept.append({QDir::homePath(), QDir::homePath()});
    m_folders = kept;
    m_nLastFolder = qMin(m_nLastFolder, m_folders.size() - 1);
    FillFolderCombo();
    if (m_selectAll->isChecked())
        OnSelectAll(true);
    QDialog::show();
}

void SaveImageDialog::AddRecentFolder(const QString &strPath)
{
    for (int i = 0; i < m_folders.size(); ++i) {
        if (m_folders[i].second == strPath) {
            m_nLastFolder = i;
            FillFolderCombo();
            return;
        }
    }
    QString strName = strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (strName.isEmpty())
        strName = strPath;
    m_folders.prepend({strName, strPath});
    while (m_folders.size() > 5)
        m_folders.removeLast();
    m_nLastFolder = 0;
    FillFolderCombo();
}

QString SaveImageDialog::CurrentFolder() const
{
    return m_folders.value(m_nLastFolder).second;
}

QString SaveImageDialog::CurrentFormat() const
{
    return m_formatCombo->currentText();
}

bool SaveImageDialog::IsOpenFolder() const
{
    return m_openFolder->isChecked();
}

bool SaveImageDialog::IsDeleteAfter() const
{
    return m_deleteAfter->isChecked();
}

void SaveImageDialog::SetStoredChoices(const TConfigData &data)
{
    if (!data.folders.isEmpty()) {
        m_folders = data.folders.mid(0, kMaxStoredFolders);
        m_nLastFolder = qBound(0, data.nFolderIndex, m_folders.size() - 1);
        FillFolderCombo();
    }
    if (data.nFormatIndex >= 0 && data.nFormatIndex < m_formatCombo->count())
        m_formatCombo->setCurrentIndex(data.nFormatIndex);
    m_selectAll->setChecked(data.bSelectAll);
    m_merge->setChecked(data.bMerge);   // enables the name field
    m_openFolder->setChecked(data.bOpenFolder);
    m_deleteAfter->setChecked(data.bDeleteAfterSave);
}

void SaveImageDialog::GetStoredChoices(TConfigData &data) const
{
    data.nFolderCount = m_folders.size();
    data.nFolderIndex = m_nLastFolder;
    data.folders = m_folders.mid(0, kMaxStoredFolders);
    data.nFormatIndex = m_formatCombo->currentIndex();
    data.bSelectAll = m_selectAll->isChecked();
    data.bMerge = m_merge->isChecked();
    data.bOpenFolder = m_openFolder->isChecked();
    data.bDeleteAfterSave = m_deleteAfter->isChecked();
}

QString SaveImageDialog::ChooseFolder()
{
    return QFileDialog::getExistingDirectory(this, GetString(121), QStringLiteral("/home"),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void SaveImageDialog::ShowText(int nText)
{
    XMessageBox(GetString(nText), 0);
}

void SaveImageDialog::OnFolderChosen(int nIndex)
{
    if (m_bFilling)
        return;
    if (nIndex < m_folders.size()) {
        m_nLastFolder = nIndex;
        return;
    }
    const QString strPath = ChooseFolder();
    if (strPath.isEmpty()) {
        FillFolderCombo();   // back to the previous entry
        return;
    }
    AddRecentFolder(strPath);
}

void SaveImageDialog::OnFormatChanged(const QString &strFormat)
{
    int nText = 0;
    if (strFormat.contains(GetString(110)))
        nText = 146;
    else if (strFormat.contains(GetString(140)))
        nText = 156;
    else if (strFormat.contains(GetString(251)))
        nText = 267;
    m_merge->setVisible(nText != 0);
    m_name->setVisible(nText != 0);
    if (nText)
        m_merge->setText(GetString(nText));
}

QStringList SaveImageDialog::TickedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            names << m_list->item(i)->text();
    }
    return names;
}

void SaveImageDialog::UpdateMergeName()
{
    if (m_merge->isChecked())
        m_name->setText(TickedNames().value(0));
}

void SaveImageDialog::OnItemChanged(QListWidgetItem *)
{
    if (m_bFilling)
        return;
    m_selectAll->setChecked(m_list->count() > 0 && TickedNames().size() == m_list->count());
    UpdateMergeName();
}

void SaveImageDialog::OnSelectAll(bool bChecked)
{
    m_bFilling = true;
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(bChecked ? Qt::Checked : Qt::Unchecked);
    m_bFilling = false;
    UpdateMergeName();
}

void SaveImageDialog::OnMergeToggled(bool bChecked)
{
    m_name->setEnabled(bChecked);
    UpdateMergeName();
}

void SaveImageDialog::OnSave()
{
    const bool bMerge = m_merge->isChecked() && !m_merge->isHidden();
    if (bMerge) {
        const int nText = CheckMergeName(m_name->text(), CurrentFolder());
        if (nText) {
            ShowText(nText);
            return;
        }
    }
    hide();
    m_chosen = TickedNames();
    if (m_chosen.isEmpty()) {
        ShowText(151);
        show();
        return;
    }
    OutputString(QStringLiteral("mergeStatus= %1, isMerge=%2").arg(m_merge->isChecked()).arg(bMerge));
    emit SaveImageSig(CurrentFolder(), CurrentFormat(), QStringLiteral("eng"), m_openFolder->isChecked(), bMerge,
                      m_deleteAfter->isChecked(), m_name->text());
}

bool SaveImageDialog::AskOverwrite(const QString &strPath, bool &bApplyToAll)
{
    QMessageBox box(QMessageBox::Warning, g_strTitle, GetString(143).arg(strPath), QMessageBox::NoButton, this);
    QPushButton *cancel = box.addButton(GetString(36), QMessageBox::RejectRole);
    QPushButton *overwrite = box.addButton(GetString(144), QMessageBox::AcceptRole);
    box.setDefaultButton(cancel);
    auto *applyAll = new QCheckBox(GetString(145), &box);
    box.setCheckBox(applyAll);
    box.exec();
    bApplyToAll = applyAll->isChecked();
    return box.clickedButton() == overwrite;
}

void SaveImageDialog::OpenFolder(const QString &strFolder)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(strFolder));
}
