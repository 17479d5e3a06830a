// The save worker: one thread per output file, writing BMP, PNG, JPEG, TIFF,
// PDF, OFD, XPS or OCR output from page files, headless.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "scantypes.h"
#include "tifffile.h"

// One output file to write.
struct tagSaveImagePara {
    qint64 nIndex = 0;          // position of the page in the batch; 0 for a merged file
    QString strSource;          // page file (per-page saving)
    QString strTarget;          // full path of the file to write
    QString strKind;            // format text, or "search pdf" / "txt"
    QString strLang;            // OCR language
    bool bOpenFolder = false;
    bool bMerge = false;
    QString strFolder;
    QString strFileName;        // merged file name without extension
    bool bGoAhead = true;       // false: the user declined to overwrite
    bool bDeleteAfter = false;
    TImageInfo page;            // per-page saving
    QList<TImageInfo> pages;    // merged saving, in save order
    TiffCompression tiffCompression = TiffCompression::None;   // bitmap pages of a TIFF
};

// Save workers working now; at most four work at once.
extern std::atomic<int> g_nSaveImgThreadNum;
// Outputs written in embedded mode (GUI thread only).
extern QStringList g_strSavefileArr;

// Kind texts of the OCR outputs.
extern const char kKindSearchPdf[];   // "search pdf"
extern const char kKindText[];        // "txt"

class SaveImageThread : public QThread {
    Q_OBJECT
public:
    explicit SaveImageThread(QObject *parent = nullptr);

    void SetSaveInfo(const tagSaveImagePara &para);
    // The data folder, where intermediate files and work folders are made.
    void SetWorkFolder(const QString &strFolder) { m_strWork = strFolder; }

signals:
    // nTotal is the request's index; nResult 1 written, 0 blank (OCR), -1 failed.
    void saveProgressReady(int nTotal, int nResult, bool isCheckOpen, QString filePath, bool isCover, bool isCheckDelete);
    // A page of a merged save is done (after every page but the first).
    void pageSaved_sig(int nPage);

public slots:
    void onReceiveCancel(bool isCancel);

protected:
    void run() override;

private:
    int SaveImage();
    bool SaveAsBmp(const QString &strTarget);
    bool SaveAsPng_Qt(const QString &strTarget);
    bool SaveAsPdf(const QString &strTarget);
    bool SaveAllToPdf(const QString &strTarget);
    bool SaveAsOfd(const QString &strTarget, int nMode);
    bool saveToXps(const QString &strTarget);
    bool saveAllToXps(const QString &strTarget);
    bool PagesToPdf(const QList<TImageInfo> &pages, const QString &strTarget, bool bReport);
    void ReportPage(int nPage);

    tagSaveImagePara m_para;
    QString m_strWork;
    std::atomic<bool> m_bCancel{false};
};
