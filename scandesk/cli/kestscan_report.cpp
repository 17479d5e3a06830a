/*
 * Reports a job on standard error. StatusText looks up a final status code in a fixed table of
 * English lines. ProgressReport draws one progress bar per page on a terminal, or writes plain
 * percent lines when standard error is redirected. Percents are dropped until the first NewPage,
 * and Done ends the bar's line before other output is written.
 */
#include "kestscan_report.h"

#include <unistd.h>

#include <cstdio>

#include "scantypes.h"

QString StatusText(int nCode)
{
    static const struct {
        int nCode;
        const char *pszText;
    } kTexts[] = {
        {ScanStatus_Error_NotConnect, "the scanner is not connected: check its power and its USB or network connection"},
        {ScanStatus_Error_Interrupt, "the connection to the scanner was interrupted; start the scan again"},
        {ScanStatus_Error_Busy, "the scanner is busy"},
        {ScanStatus_Error_FeedNoDoc, "there is no document in the feeder"},
        {ScanStatus_Error_AdfJam, "paper jam in the document feeder"},
        {ScanStatus_Error_AdfCoverOpen, "the document feeder's cover is open"},
        {ScanStatus_Error_Internal, "internal scanner error; restart the device or contact support"},
        {ScanStatus_Error_NoSpace, "not enough memory or disk space; free some and start the scan again"},
        {ScanStatus_Error_MFPCancle, "the scanner ended the job"},
        {ScanStatus_Error_CheckAdf, "check the document feeder for documents, a jam or an open cover"},
        {ScanStatus_Error_Cancel, "the job was cancelled"},
        {ScanStatus_Error_ConnectFail, "cannot connect to the scanner; reconnect or restart it"},
        {ScanStatus_Error_MultiFeed, "several sheets were fed at once; separate them and scan again"},
        {ScanStatus_Error_Param, "the scan settings are wrong for this scanner; change them and scan again"},
        {ScanStatus_Error_CleanAdf, "clean the document feeder and load the paper again"},
        {ScanStatus_Error_Communication, "communication with the scanner failed; scan again"},
        {ScanStatus_Error_CreateFile, "cannot create a file; check the output folder's permissions"},
        {ScanStatus_Error_Socket, "the connection to the scanner failed"},
        {ScanStatus_Error_HostName, "the host name cannot be resolved"},
        {ScanStatus_Error_NoDisk, "not enough disk space to scan"},
        {ScanStatus_Error_NoMemory, "not enough memory to scan"},
        {ScanStatus_Error_FlatbedCoverOpen, "the flatbed cover is open"},
        {ScanStatus_Error_Size, "this size is not supported; change the scan settings"},
        {ScanStatus_Error_NoOriginal, "the size of the original was not detected; open and close the flatbed cover"},
        {ScanStatus_Error_AdfPick, "the document feeder did not pick up the paper"},
        {ScanStatus_Error_FlatbedSize, "the paper size on the flatbed does not match"},
        {ScanStatus_DeviceCommand, "the scanner did not recognise a command of the job (its status 3); "
                                   "update its firmware or restart it"},
        {ScanStatus_DeviceStatus9, "the scanner stopped the job with its status 9; check the original and scan again"},
        {ScanStatus_Error_PortInUse, "the port the scanner sends its pages to is in use, by another scan or program; "
                                     "wait for it to end or choose another port (--page-port)"},
        {ScanStatus_JobInfo, "the scanner asked for the job information again and again and did not go on"},
    };
    // A linear search; any code not in the table gets the generic failure line.
    for (const auto &row : kTexts) {
        if (row.nCode == nCode)
            return QString::fromLatin1(row.pszText);
    }
    return QStringLiteral("the scan failed");
}

// Decided once, at construction: a redirected standard error gets whole lines a log can keep,
// instead of carriage-return redraws.
ProgressReport::ProgressReport() : m_bTerminal(::isatty(STDERR_FILENO) == 1) {}

void ProgressReport::NewPage()
{
    ++m_nPage;
    // Resetting to -1 lets the Percent(0) below print, since Percent skips only a repeat of the
    // last value.
    m_nPercent = -1;
    Percent(0);
}

void ProgressReport::Percent(int nPercent)
{
    // Repeats are skipped, so callers may report the same percent often without extra output.
    if (nPercent == m_nPercent || m_nPage == 0)
        return;
    m_nPercent = nPercent;
    if (!m_bTerminal) {
        std::fprintf(stderr, "kest-scan: page %d: %d%%\n", m_nPage, nPercent);
        return;
    }
    // The bar is 30 characters wide: 50% fills 15 '#', and 99% fills 29. The carriage return
    // redraws the same line, and the flush shows it at once because no newline follows.
    const int nFilled = nPercent * 30 / 100;
    std::fprintf(stderr, "\rpage %3d [%-30s] %3d%%", m_nPage, QByteArray(nFilled, '#').constData(), nPercent);
    std::fflush(stderr);
    m_bBarShown = true;
}

void ProgressReport::Converted()
{
    ++m_nConverted;
    if (!m_bTerminal)
        std::fprintf(stderr, "kest-scan: page sides converted: %d\n", m_nConverted);
}

void ProgressReport::Done()
{
    // The newline is written only after a bar was drawn, so plain-line output gets no blank line;
    // clearing the flag lets the next bar's line be ended in turn.
    if (m_bBarShown)
        std::fputc('\n', stderr);
    m_bBarShown = false;
}
