// The save dialog's widgets, checks and the SaveImageSig it emits.
#include "saveimagedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include "appglobals.h"
#include "draglistwidget.h"
#include "listcheckbox.h"
#include "logging.h"
#include "uitext.h"
#include "uitranslation.h"
#include "xmessagebox.h"

SaveImageDialog::SaveImageDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(UiText(114));
    // The first recent folder is the home directory, shown by its last name or by its full path
    // when that name is empty.
    m_folders.append({QDir::home().dirName().isEmpty() ? QDir::homePath() : QDir::home().dirName(), QDir::homePath()});

    m_folderCombo = new QComboBox(this);
    m_formatCombo = new QComboBox(this);
    QStringList formats;
    for (int n : {107, 108, 109, 110, 111, 140, 252, 253})
        formats << GetString(n);
    SetCanonicalItems(m_formatCombo, formats);
    // Text 109 is the default format; SetStoredChoices may later switch to a stored index.
    SelectCanonical(m_formatCombo, GetString(109));

    // The uncompressed layout stays the default: some readers expect it.
    m_tiffCaption = new QLabel(UiExtraText(UiExtra::TiffCompression), this);
    m_tiffCombo = new QComboBox(this);
    // Items in TiffCompression's order: the index is the choice.
    for (UiExtra item : {UiExtra::TiffUncompressed, UiExtra::TiffDeflate, UiExtra::TiffLzw})
        m_tiffCombo->addItem(UiExtraText(item));
    m_tiffCombo->setToolTip(UiExtraText(UiExtra::TiffBitonalNote));

    m_list = new DragListWidget(true, this);
    m_list->setMinimumWidth(350);
    m_list->setMaximumHeight(200);

    m_selectAll = new QCheckBox(UiText(149), this);
    m_merge = new QCheckBox(UiText(146), this);
    m_name = new QLineEdit(this);
    // The merge name field stays disabled until the merge box is ticked; OnMergeToggled enables
    // it.
    m_name->setEnabled(false);
    m_name->setMinimumWidth(240);
    m_openFolder = new QCheckBox(UiText(147), this);
    m_deleteAfter = new QCheckBox(UiText(173), this);
    m_deleteAfter->setChecked(true);
    auto *close = new QPushButton(UiText(153), this);
    auto *save = new QPushButton(UiText(103), this);
    // No member keeps this button, so the object name is how it can be found with findChild.
    save->setObjectName(QStringLiteral("save"));
    save->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_folderCombo);
    layout->addWidget(m_formatCombo);
    auto *tiffRow = new QHBoxLayout;
    tiffRow->addWidget(m_tiffCaption);
    tiffRow->addWidget(m_tiffCombo, 1);
    layout->addLayout(tiffRow);
    layout->addWidget(m_list);
    layout->addWidget(m_selectAll);
    auto *mergeRow = new QHBoxLayout;
    mergeRow->addWidget(m_merge);
    mergeRow->addWidget(m_name, 1);
    layout->addLayout(mergeRow);
    layout->addWidget(m_openFolder);
    layout->addWidget(m_deleteAfter);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // These run before the connections below, so OnFormatChanged is called by hand to set the
    // first visibility of the TIFF and merge rows.
    FillFolderCombo();
    OnFormatChanged(CurrentFormat());
    // activated is emitted only by user choices, not by setCurrentIndex, so FillFolderCombo's own
    // index changes never reach OnFolderChosen.
    connect(m_folderCombo, QOverload<int>::of(&QComboBox::activated), this, &SaveImageDialog::OnFolderChosen);
    // currentIndexChanged also fires on setCurrentIndex, so a format restored by SetStoredChoices
    // updates the TIFF and merge rows too.
    connect(m_formatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this] { OnFormatChanged(CurrentFormat()); });
    connect(m_list, &DragListWidget::itemDroped, this, &SaveImageDialog::ListItemDroped);
    connect(m_selectAll, &QCheckBox::clicked, this, &SaveImageDialog::OnSelectAll);
    connect(m_merge, &QCheckBox::toggled, this, &SaveImageDialog::OnMergeToggled);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &SaveImageDialog::OnSave);
}

QString SaveImageDialog::OcrLanguage(const QLocale &locale)
{
    // A Chinese locale gives "chi_sim+eng", any other locale gives "eng".
    return locale.language() == QLocale::Chinese ? QStringLiteral("chi_sim+eng") : QStringLiteral("eng");
}

void SaveImageDialog::FillFolderCombo()
{
    // m_bFilling makes OnFolderChosen ignore anything raised while the items are rebuilt.
    m_bFilling = true;
    m_folderCombo->clear();
    for (const auto &folder : m_folders)
        m_folderCombo->addItem(QIcon(QStringLiteral(":/res/res/folder_icon.bmp")), folder.first, folder.second);
    // The browse entry sits at index m_folders.size(); OnFolderChosen treats that index as a
    // request to pick a new folder.
    m_folderCombo->addItem(UiText(106));
    // m_folders is never empty here (the constructor, show and SetStoredChoices each leave at
    // least one entry), so the bound is valid; with three folders a stale index of 7 becomes 2.
    m_folderCombo->setCurrentIndex(qBound(0, m_nLastFolder, m_folders.size() - 1));
    m_bFilling = false;
}

ListCheckBox *SaveImageDialog::AddRow(int nRow, const QString &strName, bool bChecked)
{
    // Each row is an empty list item hosting a ListCheckBox; the size hint makes the row tall
    // enough for the box.
    auto *item = new QListWidgetItem;
    m_list->insertItem(nRow, item);
    auto *box = new ListCheckBox(strName, this);
    box->setChecked(bChecked);
    item->setSizeHint(box->sizeHint());
    m_list->setItemWidget(item, box);
    // Connected after setChecked, so the first tick does not call OnItemChanged.
    connect(box, &QCheckBox::toggled, this, &SaveImageDialog::OnItemChanged);
    return box;
}

ListCheckBox *SaveImageDialog::Row(int nRow) const
{
    // qobject_cast yields null when the row holds no ListCheckBox, so every caller tests the
    // result.
    return qobject_cast<ListCheckBox *>(m_list->itemWidget(m_list->item(nRow)));
}

void SaveImageDialog::setFileList(const QStringList &names)
{
    m_bFilling = true;
    m_list->clear();
    // Every page is ticked at first: saving the scan is the usual case.
    for (const QString &name : names)
        AddRow(m_list->count(), name, true);
    m_bFilling = false;
    // All pages start ticked, so select-all is ticked unless the list is empty; setChecked emits
    // no clicked, so OnSelectAll does not run.
    m_selectAll->setChecked(!names.isEmpty());
    UpdateMergeName();
}

void SaveImageDialog::ListItemDroped(int nFrom, int nTo)
{
    const int nCount = m_list->count();
    // Rejects no-op and out-of-range drops; with three rows, a drop onto row 3 is ignored.
    if (nFrom == nTo || nCount == 0 || nFrom < 0 || nFrom >= nCount || nTo < 0 || nTo >= nCount)
        return;
    const ListCheckBox *old = Row(nFrom);
    if (!old)
        return;
    const QString strName = old->text();
    const bool bChecked = old->isChecked();
    // The row lands where it was dropped, as pages do in the page list.
    m_bFilling = true;
    // The row is taken out first, so nTo indexes the shorter list: rows A B C with 0 dropped on 2
    // become B C, then A goes to index 2, giving B C A. A new box is built from the old text and
    // tick.
    delete m_list->takeItem(nFrom);
    AddRow(nTo, strName, bChecked);
    m_bFilling = false;
    m_list->setCurrentRow(nTo);
    UpdateMergeName();
}

void SaveImageDialog::show()
{
    // Recent folders deleted since the last showing are dropped; if none remain, home is used.
    QList<QPair<QString, QString>> kept;
    for (const auto &folder : m_folders) {
        if (QDir(folder.second).exists())
            kept.append(folder);
    }
    if (kept.isEmpty())
        kept.append({QDir::homePath(), QDir::homePath()});
    m_folders = kept;
    // Keeps the index in range: four folders of which two vanish turn a last index of 3 into 1.
    m_nLastFolder = qMin(m_nLastFolder, m_folders.size() - 1);
    FillFolderCombo();
    // SetStoredChoices can tick select-all without ticking the rows, so every row is ticked here
    // before showing.
    if (m_selectAll->isChecked())
        OnSelectAll(true);
    QDialog::show();
}

void SaveImageDialog::AddRecentFolder(const QString &strPath)
{
    // A folder already listed is only selected; the order of the list stays as it was.
    for (int i = 0; i < m_folders.size(); ++i) {
        if (m_folders[i].second == strPath) {
            m_nLastFolder = i;
            FillFolderCombo();
            return;
        }
    }
    // The display name is the last path segment: "/data/scans" shows "scans", while a path ending
    // in "/" has an empty segment and shows the full path.
    QString strName = strPath.mid(strPath.lastIndexOf(QLatin1Char('/')) + 1);
    if (strName.isEmpty())
        strName = strPath;
    m_folders.prepend({strName, strPath});
    // Only the five newest folders are kept; the oldest falls off the end.
    while (m_folders.size() > 5)
        m_folders.removeLast();
    m_nLastFolder = 0;
    FillFolderCombo();
}

QString SaveImageDialog::CurrentFolder() const
{
    // value() gives an empty pair for an out-of-range index, so the path is then empty.
    return m_folders.value(m_nLastFolder).second;
}

QString SaveImageDialog::CurrentFormat() const
{
    return CanonicalText(m_formatCombo);
}

TiffCompression SaveImageDialog::CurrentTiffCompression() const
{
    // The combo index becomes the enum directly, which relies on the item order the constructor
    // uses.
    return static_cast<TiffCompression>(m_tiffCombo->currentIndex());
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
    // An empty stored list leaves the current folders as they are.
    if (!data.folders.isEmpty()) {
        m_folders = data.folders.mid(0, kMaxStoredFolders);
        m_nLastFolder = qBound(0, data.nFolderIndex, m_folders.size() - 1);
        FillFolderCombo();
    }
    // An index outside the combo is ignored and the current format (text 109 by default) stays.
    if (data.nFormatIndex >= 0 && data.nFormatIndex < m_formatCombo->count())
        m_formatCombo->setCurrentIndex(data.nFormatIndex);
    m_tiffCombo->setCurrentIndex(qBound(0, data.nTiffCompression, m_tiffCombo->count() - 1));
    // setChecked emits no clicked, so the rows are not re-ticked here; show does that.
    m_selectAll->setChecked(data.bSelectAll);
    m_merge->setChecked(data.bMerge);   // enables the name field
    m_openFolder->setChecked(data.bOpenFolder);
    m_deleteAfter->setChecked(data.bDeleteAfterSave);
}

void SaveImageDialog::GetStoredChoices(TConfigData &data) const
{
    // nFolderCount is the full count, while the stored list is capped at kMaxStoredFolders.
    data.nFolderCount = m_folders.size();
    data.nFolderIndex = m_nLastFolder;
    data.folders = m_folders.mid(0, kMaxStoredFolders);
    data.nFormatIndex = m_formatCombo->currentIndex();
    data.nTiffCompression = m_tiffCombo->currentIndex();
    data.bSelectAll = m_selectAll->isChecked();
    data.bMerge = m_merge->isChecked();
    data.bOpenFolder = m_openFolder->isChecked();
    data.bDeleteAfterSave = m_deleteAfter->isChecked();
}

QString SaveImageDialog::ChooseFolder()
{
    // Returns an empty string when the user cancels the chooser.
    return QFileDialog::getExistingDirectory(this, UiText(121), QStringLiteral("/home"),
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}

void SaveImageDialog::ShowText(int nText)
{
    XMessageBox(UiText(nText), 0);
}

void SaveImageDialog::OnFolderChosen(int nIndex)
{
    if (m_bFilling)
        return;
    // Indices below the folder count are recent folders; only the trailing browse entry opens the
    // chooser.
    if (nIndex < m_folders.size()) {
        m_nLastFolder = nIndex;
        return;
    }
    const QString strPath = ChooseFolder();
    if (strPath.isEmpty()) {
        // Rebuilding puts the combo back on m_nLastFolder instead of leaving the browse entry
        // shown.
        FillFolderCombo();   // back to the previous entry
        return;
    }
    AddRecentFolder(strPath);
}

void SaveImageDialog::OnFormatChanged(const QString &strFormat)
{
    const bool bTiff = strFormat == GetString(111);
    m_tiffCaption->setVisible(bTiff);
    m_tiffCombo->setVisible(bTiff);
    // nText picks the merge box caption, 0 hides the merge row; the first test that matches wins,
    // with exact matches for 252 and 253 tested before the substring tests.
    int nText = 0;
    if (strFormat == GetString(252))
        nText = 254;
    else if (strFormat == GetString(253))
        nText = 255;
    else if (strFormat.contains(GetString(110)))
        nText = 146;
    else if (strFormat.contains(GetString(140)))
        nText = 156;
    else if (strFormat.contains(GetString(251)))
        nText = 267;
    m_merge->setVisible(nText != 0);
    m_name->setVisible(nText != 0);
    if (nText)
        m_merge->setText(UiText(nText));
}

QStringList SaveImageDialog::TickedNames() const
{
    QStringList names;
    for (int i = 0; i < m_list->count(); ++i) {
        const ListCheckBox *box = Row(i);
        if (box && box->isChecked())
            names << box->text();
    }
    return names;
}

void SaveImageDialog::UpdateMergeName()
{
    // While merge is ticked, the name follows the first ticked page: ticked "p2" and "p3" give
    // "p2", and none ticked gives an empty name.
    if (m_merge->isChecked())
        m_name->setText(TickedNames().value(0));
}

void SaveImageDialog::OnItemChanged()
{
    // Bulk changes set m_bFilling and refresh once afterwards instead of once per box.
    if (m_bFilling)
        return;
    m_selectAll->setChecked(m_list->count() > 0 && TickedNames().size() == m_list->count());
    UpdateMergeName();
}

void SaveImageDialog::OnSelectAll(bool bChecked)
{
    m_bFilling = true;
    for (int i = 0; i < m_list->count(); ++i) {
        if (ListCheckBox *box = Row(i))
            box->setChecked(bChecked);
    }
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
    // A ticked merge box counts only while this format shows it.
    const bool bMerge = m_merge->isChecked() && !m_merge->isHidden();
    if (bMerge) {
        // A non-zero result is a message text to show, and the dialog stays open for a new name.
        const int nText = CheckMergeName(m_name->text(), CurrentFolder());
        if (nText) {
            ShowText(nText);
            return;
        }
    }
    hide();
    m_chosen = TickedNames();
    // With nothing ticked the message appears while the dialog is hidden, then show brings it back
    // (pruning folders again).
    if (m_chosen.isEmpty()) {
        ShowText(151);
        show();
        return;
    }
    OutputString(QStringLiteral("mergeStatus= %1, isMerge=%2").arg(m_merge->isChecked()).arg(bMerge));
    // The merge decision goes out as isCheckPdf.
    emit SaveImageSig(CurrentFolder(), CurrentFormat(), OcrLanguage(QLocale()), m_openFolder->isChecked(), bMerge,
                      m_deleteAfter->isChecked(), m_name->text());
}

bool SaveImageDialog::AskOverwrite(const QString &strPath, bool &bApplyToAll)
{
    QMessageBox box(QMessageBox::Warning, UiDisplay(g_strTitle), UiText(143).arg(strPath), QMessageBox::NoButton, this);
    QPushButton *cancel = box.addButton(UiText(36), QMessageBox::RejectRole);
    QPushButton *overwrite = box.addButton(UiText(144), QMessageBox::AcceptRole);
    // Cancel is the default button, so Enter does not overwrite.
    box.setDefaultButton(cancel);
    auto *applyAll = new QCheckBox(UiText(145), &box);
    box.setCheckBox(applyAll);
    box.exec();
    // The apply-to-all tick is reported whichever button closed the box; only a click on overwrite
    // returns true.
    bApplyToAll = applyAll->isChecked();
    return box.clickedButton() == overwrite;
}

void SaveImageDialog::OpenFolder(const QString &strFolder)
{
    // The desktop's file manager, through the folder's own handler.
    QString strPath = strFolder;
    // Trailing slashes are trimmed but a lone "/" stays: "/data/scans//" becomes "/data/scans".
    while (strPath.size() > 1 && strPath.endsWith(QLatin1Char('/')))
        strPath.chop(1);
    // A failure to start is only logged; the save still counts as done.
    if (!QProcess::startDetached(QStringLiteral("xdg-open"), {strPath}))
        OutputString(QStringLiteral("xdg-open %1 did not start").arg(strPath));
}
