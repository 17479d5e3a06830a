// The save dialog: target folder (recent folders), format, the pages to save
// in an order the user can drag, merge name and the after-save choices. It
// answers the save batch's questions (overwrite, open the folder).
#pragma once

#include <QDialog>
#include <QLocale>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include "configfile.h"
#include "savebatch.h"

class DragListWidget;
class ListCheckBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class SaveImageDialog : public QDialog, public SavePrompter {
    Q_OBJECT
public:
    explicit SaveImageDialog(QWidget *parent = nullptr);

    // Fills the page list with the page names, all ticked.
    void setFileList(const QStringList &names);
    // Drops recent folders that no longer exist, re-ticks every page while
    // the select-all box is ticked, and shows the dialog.
    void show();

    // Puts a folder at the top of the recent folders (or selects it when it
    // is there already), at most five kept.
    void AddRecentFolder(const QString &strPath);
    QString CurrentFolder() const;
    // The chosen format's canonical text (UI texts 107-111, 140, 252, 253).
    QString CurrentFormat() const;
    // Text recognition language of the OCR formats, from the locale.
    static QString OcrLanguage(const QLocale &locale);
    // How TIFF pages are compressed; shown with the TIFF format only.
    TiffCompression CurrentTiffCompression() const;
    bool IsOpenFolder() const;
    bool IsDeleteAfter() const;
    // The choices kept between runs: recent folders and the chosen one, the
    // format, the TIFF compression and the four boxes (only those fields of
    // the record).
    void SetStoredChoices(const TConfigData &data);
    void GetStoredChoices(TConfigData &data) const;
    // The ticked page names in list order, as of the last save click.
    QStringList ChosenNames() const { return m_chosen; }

    bool AskOverwrite(const QString &strPath, bool &bApplyToAll) override;
    void OpenFolder(const QString &strFolder) override;

signals:
    void SaveImageSig(QString path, QString formatText, QString strLang, bool isCheckOpen, bool isCheckPdf,
                      bool isCheckDelete, QString strFileName);

protected:
    // The folder chooser and the message box; tests replace them.
    virtual QString ChooseFolder();
    virtual void ShowText(int nText);

public slots:
    // A page row dragged from row nFrom onto row nTo.
    void ListItemDroped(int nFrom, int nTo);

private slots:
    void OnFolderChosen(int nIndex);
    void OnFormatChanged(const QString &strFormat);
    void OnItemChanged();
    void OnSelectAll(bool bChecked);
    void OnMergeToggled(bool bChecked);
    void OnSave();

private:
    void FillFolderCombo();
    ListCheckBox *AddRow(int nRow, const QString &strName, bool bChecked);
    ListCheckBox *Row(int nRow) const;
    QStringList TickedNames() const;
    void UpdateMergeName();

    QComboBox *m_folderCombo;
    QComboBox *m_formatCombo;
    QLabel *m_tiffCaption;
    QComboBox *m_tiffCombo;
    DragListWidget *m_list;
    QCheckBox *m_selectAll;
    QCheckBox *m_merge;
    QLineEdit *m_name;
    QCheckBox *m_openFolder;
    QCheckBox *m_deleteAfter;
    QList<QPair<QString, QString>> m_folders;   // display name, path; at most five
    int m_nLastFolder = 0;
    bool m_bFilling = false;
    QStringList m_chosen;
};
