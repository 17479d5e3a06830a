// Pages and tools for the tests of saved output: page BMPs made from
// pictures, the save batch run to its end, and the programs users open saved
// files with.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include "savebatch.h"
#include "scantypes.h"
#include "scandesk_test_env.h"

// Writes the picture as a page BMP of the given depth (24, 8 or 1) and
// resolution, and returns its record as the converter would.
TImageInfo WritePage(const QString &strPath, const QImage &image, int nBitCount, int nDpi);

// A white page with lines of large black text.
QImage TextChart(int nWidth, int nHeight, const QStringList &lines, int nPixelSize);

// A colour page: white with a red, a green and a blue block.
QImage ColourBlocks(int nWidth, int nHeight);

// Page count of a PDF as qpdf reads it, -1 when it cannot.
int PdfPages(const QString &strPdf);

// Mean absolute difference of two pictures of the same size (0-255), or
// 255 when their sizes differ.
double MeanDifference(const QImage &a, const QImage &b);

// Answers the batch's questions as told and records them.
class ScriptedPrompter : public SavePrompter {
public:
    bool bOverwrite = false;
    bool bApplyToAll = false;
    QStringList asked;
    QStringList opened;
    bool AskOverwrite(const QString &strPath, bool &bApply) override
    {
        asked << strPath;
        bApply = bApplyToAll;
        return bOverwrite;
    }
    void OpenFolder(const QString &strFolder) override { opened << strFolder; }
};

struct BatchOutcome {
    int nStart = 0;          // SaveBatch::Start's result
    int nResult = 0;         // finished_sig's result
    QStringList saved;       // pages whose output was written
    QStringList written;
    int nProgress = 0;       // progress reports seen
};

// Starts a batch and waits for its end (at most nTimeoutMs).
BatchOutcome RunBatch(const SaveChoice &choice, const QList<TImageInfo> &pages, SavePrompter &prompter,
                      bool bPushScan = false, int nTimeoutMs = 120000);

// Names of the entries of a zip file in stored order; pContents, when given,
// receives each entry's bytes.
QStringList ZipEntries(const QString &strZip, QList<QByteArray> *pContents = nullptr);
