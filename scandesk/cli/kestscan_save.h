// The pages of a kest-scan job edited and saved: the edits of the command
// line on each page, then the page files moved into the output folder, or
// written through the window's save batch in the format asked for. Every
// name a job writes is new (JobNames). A page whose file could not be
// written, because the disk filled up or a signal stopped the job, is kept
// as scanned, a BMP in the output folder: a save loses no page.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

#include "kestscan_options.h"
#include "scantypes.h"

class JobNames;
class SaveBatch;

// The --format word of a save format's UI text (the file type a push
// command asks for); empty for a text no word names.
QString FormatWordOf(const QString &strFormatText);

struct SaveOutcome {
    QStringList written;   // files written in the output folder, in page order
    QStringList kept;      // pages kept as scanned (BMP) in the output folder
    QString strError;      // one line when not every page was saved as asked
    bool bPagesStuck = false;   // pages that could not be kept in the output folder are still in the work folder
};

class KestScanSave {
public:
    // strWork: the job's private folder, where the pages are.
    KestScanSave(const KestScanOptions &options, const QString &strWork);
    ~KestScanSave();

    // Edits and saves the pages (in page order).
    SaveOutcome Save(const QList<TImageInfo> &pages);
    // Keeps the pages as scanned, unedited: a job stopped by a signal
    // spends no time on edits or formats.
    SaveOutcome KeepAsScanned(const QList<TImageInfo> &pages);
    // Stops a save that runs (from a signal): its files end between pages,
    // and the pages not written are kept as scanned.
    void Cancel();
    // For a job that must end before the save has reported: the files
    // written so far stay, unfinished files go, every other page is kept as
    // scanned.
    SaveOutcome Abandon(const QList<TImageInfo> &pages);

private:
    // Keeps pages k of m_pages (page numbers k + 1) as scanned BMPs.
    void Keep(const QList<int> &which, SaveOutcome &outcome);
    bool EditPages(SaveOutcome &outcome);
    void MovePlainPages(SaveOutcome &outcome);
    void RunSaveBatch(SaveOutcome &outcome);

    KestScanOptions m_options;   // its output folder as a clean absolute path
    QString m_strWork;
    QString m_strShown;          // the output folder as the user gave it, for messages
    QList<TImageInfo> m_pages;           // the job's pages, where their files are now
    std::unique_ptr<JobNames> m_pTargets;   // names of the files being written
    SaveBatch *m_pBatch = nullptr;        // the batch that runs
    bool m_bCancel = false;
};
