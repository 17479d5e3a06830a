// The editing requests of the page list: crop, straighten, wipe and restore
// of the current page on the calling (GUI) thread, rotation batches on
// worker threads. It keeps the busy flag that lets one edit run at a time
// and reports every changed page with its new record and thumbnail; the
// list pane owns the records and the progress dialog.
#pragma once

#include "scantypes.h"

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>

class PageEditor : public QObject {
    Q_OBJECT
public:
    explicit PageEditor(QObject *pParent = nullptr);
    // Cancels a running batch and waits for its workers.
    ~PageEditor() override;

    // True while a rotation batch runs; the other edits do nothing then.
    bool IsBusy() const { return m_bBusy; }

    // The 96 x 96 list thumbnail of a page file (aspect kept).
    static QImage Thumbnail(const QString &strPath);

public slots:
    // The page the edits apply to; nIndex -1 for none.
    void setCurrentPage(int nIndex, const TImageInfo &info);

    // Image pixels, origin top left; clamped to the page.
    bool Crop(int nLeft, int nTop, int nWidth, int nHeight);
    // nDegree -45 to 45, positive clockwise on screen.
    bool StraightenRotate(int nDegree);
    // nWipeType 0: border, 1: the rectangle.
    void fillImgWhite(int nWipeType, int x, int y, int nWidth, int nHeight);
    // Gives back the current page as it was before its first wipe.
    void recoveryImg();

    // Starts one worker per page (index in the list -> record) with rotation
    // type 1 (90 counter-clockwise), 2 (90 clockwise) or 3 (180). False when
    // busy or without pages.
    bool RotatePages(const QMap<int, TImageInfo> &pages, int nRotateType);
    void UpdateRotateProgress(bool bRotateResult, const TImageInfo &info, int nIndexInList, int nTotal);
    // Cancels the batch: unfinished pages stay as they were.
    void OnProgressCancel();

signals:
    // A page file changed: the list stores the record and shows the thumbnail.
    void PageChanged_sig(int nIndex, const TImageInfo &info, const QImage &thumbnail);
    // Progress of a batch, for the dialog: opened with the total, then
    // "finished/total" after each page, closed when all are done.
    void RotateStarted_sig(int nTotal);
    void RotateProgress_sig(int nFinished, int nTotal);
    void RotateFinished_sig();
    void SendCancel_sig(bool bCancel);

private:
    bool CanEdit() const;
    void ReportPage(int nIndex, const TImageInfo &info);

    int m_nCurrent = -1;
    TImageInfo m_current;
    bool m_bBusy = false;
    bool m_bRotating = false;
    QList<QPointer<class RotateImageThread>> m_workers;
    QMutex m_mutex;
    int m_nFinished = 0;
};
