// A save batch: the user's save choices turned into one request per output
// file, the workers started, their reports counted. Headless: overwrite
// questions and opening the folder go through SavePrompter, which the save
// dialog (or kest-scan) answers.
#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "scantypes.h"
#include "tifffile.h"

class SaveImageThread;

// What the save dialog's SaveImageSig carries.
struct SaveChoice {
    QString strFolder;
    QString strFormat;       // UI text 107-111, 140, 251, 252 or 253
    QString strLang = QStringLiteral("eng");
    bool bOpenFolder = false;
    bool bMerge = false;
    bool bDeleteAfter = false;
    QString strFileName;     // merged file name without extension
    TiffCompression tiffCompression = TiffCompression::None;
};

class SavePrompter {
public:
    virtual ~SavePrompter() = default;
    // The target exists: true to overwrite it. bApplyToAll set means the
    // answer holds for the remaining files of the batch.
    virtual bool AskOverwrite(const QString &strPath, bool &bApplyToAll) = 0;
    // The batch wrote its files and the user asked to see the folder.
    virtual void OpenFolder(const QString &strFolder) = 0;
};

// UI text of a merged-file name that cannot be used (174 empty, 215 bad
// character or "."/"..", 216 too long), 0 when it is fine.
int CheckMergeName(const QString &strName, const QString &strFolder);

// UI text telling the outcome of a batch result (1 → 123, 0 → 282, else 262).
int SaveResultText(int nResult);

class SaveBatch : public QObject {
    Q_OBJECT
public:
    enum StartResult {
        Started = 0,
        NothingToDo = -1,    // no pages, or the user declined the merged file
    };

    // strWorkFolder: the data folder, for intermediate files.
    SaveBatch(SavePrompter *pPrompter, const QString &strWorkFolder, QObject *parent = nullptr);
    ~SaveBatch() override;

    // Builds the requests and starts the workers. Returns Started,
    // NothingToDo, or the UI text of why nothing was started: 136 a batch is
    // running, 124 the folder is missing, 195 it is not writable, 262 the
    // format is unknown.
    int Start(const SaveChoice &choice, const QList<TImageInfo> &pages, bool bPushScan = false, bool bEmbedded = false);
    bool IsRunning() const { return m_nTotal > 0; }
    // Target files of the requests of the running (or last) batch.
    QStringList Targets() const { return m_targets; }

public slots:
    void Cancel();

signals:
    void SendCancel_sig(bool isCancel);
    void progress_sig(int nDone, int nTotal);
    // All reports are in. nResult 1 all written, 0 blank OCR pages, -1 a
    // failure. savedPages: paths of the pages whose output was written (to
    // delete when bDeleteAfter); writtenFiles: the files written.
    void finished_sig(int nResult, bool bDeleteAfter, QStringList savedPages, QStringList writtenFiles);

private slots:
    void UpdateSaveProgress(int nIndex, int nResult, bool isCheckOpen, QString filePath, bool isCover, bool isCheckDelete);

private:
    void StartWorker(qint64 nIndex, const QString &strTarget, const QString &strKind, const SaveChoice &choice,
                     bool bMerge, bool bGoAhead, const TImageInfo &page, const QList<TImageInfo> &pages);

    SavePrompter *m_pPrompter;
    QString m_strWork;
    QMutex m_mutex;
    int m_nTotal = 0;
    int m_nDone = 0;
    int m_nResult = 1;
    bool m_bOpenFolder = false;
    bool m_bDeleteAfter = false;
    bool m_bEmbedded = false;
    QString m_strFolder;
    QList<QList<TImageInfo>> m_requestPages;   // pages of each request, by index
    QList<bool> m_writtenRequests;              // whether each request's file was written
    QStringList m_targets;
    QStringList m_savedPages;
    QStringList m_written;
    QList<QPointer<SaveImageThread>> m_workers;
};
