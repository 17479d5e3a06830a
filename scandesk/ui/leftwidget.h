// The left pane: the scanned pages as thumbnails. It owns the page list: the
// view, the page records and the page names are kept in the same order, so
// selection, deletion, reordering and later saving all follow the view.
#pragma once

#include <QIcon>
#include <QList>
#include <QSet>
#include <QMutex>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

#include "pushcommand.h"
#include "scantypes.h"

class DragListWidget;
class PageEditor;
class QListWidgetItem;
class QProgressDialog;
class SaveBatch;
class SaveImageDialog;
struct SaveChoice;

extern int g_nHasAddImageIndex;      // pages added to the list in the current job
extern bool g_bHasSavePicture;       // every listed page was written by a save since its last change
extern bool g_bPushScan;             // the current job was started from the device panel

class LeftWidget : public QWidget {
    Q_OBJECT
public:
    explicit LeftWidget(QWidget *parent = nullptr);

    // Asked before "delete all": whether the top pane is idle.
    void SetScanIdleTest(std::function<bool()> test) { m_scanIdle = std::move(test); }

    DragListWidget *List() const { return m_pList; }
    const QList<tagTImageInfo> &Records() const { return m_records; }
    const QStringList &Names() const { return m_names; }
    bool IsBusy() const { return m_bBusy; }
    SaveImageDialog *SaveDialog() const { return m_pSaveDialog; }
    SaveBatch *Saver() const { return m_pSaveBatch; }
    PageEditor *Editor() const { return m_pEditor; }
    // Called by the top pane's final report: pages may still be converting.
    void SetWaiting(bool bWaiting) { m_bWaiting = bWaiting; }

    // A job the device's button asked for begins; its pages are saved
    // automatically when PushScanEnd comes and every page has arrived.
    void PushScanStart(const TPushJob &job);
    void PushScanEnd();

    // Page name of a page file: its file name without ".bmp".
    static QString PageName(const QString &strPath);
    // The list's thumbnail of a page, framed.
    static QIcon PageIcon(const QImage &page);

signals:
    void SetImage_sig(QString strPath);
    void SetImageInfo_sig(QVariant info);
    void ScanStatus_sig(int nCode, int nValue);
    void ShowTopWidget_sig(int nFlag);

public slots:
    void AddImage(QVariant info);
    // A page the converter could not make still counts as arrived.
    void PageLost(QString strFile);
    void itemClicked_ListWidget(QListWidgetItem *pItem);
    void ImageListItemDroped(int nFrom, int nTo);
    void DeleteSelectedItems();
    void DeleteAllItem();
    // Window close: every page file this program made goes.
    void DeleteAllItem2();

    // Saving (leftwidgetsave.cpp): the dialog with the listed pages, then
    // its choice run as a save batch; in embedded mode every page goes at
    // once to the save path of the command line instead.
    void ShowSaveDialog();
    void SDKWebAutoSave();
    void saveImageFile(QString path, QString formatText, QString strLang, bool isCheckOpen, bool isCheckPdf,
                       bool isCheckDelete, QString strFileName);

    // Editing (leftwidgetedit.cpp): requests handed to the page editor.
    // The rotate button: every selected page a quarter turn counter-clockwise.
    void RotateSelectedItems();
    void RotateAll(int nRotateType);
    void StraightenRotate(int nDegree);
    void Crop(int nLeft, int nTop, int nWidth, int nHeight);
    void fillImgWhite(int nWipeType, int x, int y, int nWidth, int nHeight);
    void recoveryImg();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void UpdateRemoveProgress(int nTotal, int nLastItems);
    void UpdateSaveProgress(int nDone, int nTotal);
    void SaveFinished(int nResult, bool bDeleteAfter, const QStringList &savedPages);
    // A page file changed: its record, thumbnail and, when current, the view.
    void ChangeItem(int nIndex, const TImageInfo &info, const QImage &thumbnail);

private:
    int InsertRow(const tagTImageInfo &info) const;
    void CountArrivedPage();
    void DeleteRows(QList<int> rows);
    void DeleteItem(const QString &strName, int nTotal, int nLastItems);
    void ShowRow(int nRow);
    void WireSaving();
    // Runs a save batch of the pages with its progress dialog; the text of
    // a refusal (0 when started or when there was nothing to do).
    int StartSave(const SaveChoice &choice, const QList<TImageInfo> &pages, bool bEmbedded);
    void WireEditing();
    // The modal progress dialog of saves and rotations; cancel calls onCancel.
    QProgressDialog *OpenProgress(const QString &strLabel, int nTotal, std::function<void()> onCancel);
    void CloseProgress(QProgressDialog *&pDialog);
    void PushScanAutoSave();
    // A page's file was written out (bSaved) or the page changed since.
    void MarkSaved(const QStringList &paths);
    void MarkUnsaved(const QString &strPath);

    DragListWidget *m_pList;
    QList<tagTImageInfo> m_records;
    QStringList m_names;
    QMutex m_mutex;
    int m_nRemoved = 0;
    QProgressDialog *m_pProgress = nullptr;
    QProgressDialog *m_pSaveProgress = nullptr;
    QProgressDialog *m_pRotateProgress = nullptr;
    SaveImageDialog *m_pSaveDialog;
    SaveBatch *m_pSaveBatch;
    PageEditor *m_pEditor;
    bool m_bBusy = false;
    bool m_bWaiting = false;
    std::function<bool()> m_scanIdle;
    bool m_bPushJob = false;        // a push-scan job runs or waits for its pages
    bool m_bPushSave = false;       // the running save is a push-scan save
    TPushJob m_push;
    QSet<QString> m_pagesBeforePush; // names listed before the push-scan job
    QSet<QString> m_savedPaths;      // pages whose output was written since their last change
};

extern LeftWidget *g_pLeftWidget;
