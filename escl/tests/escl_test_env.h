// One kest-escl for a test: the simulated scanner on loopback (over the
// network or through the USB transport's test socket), kest-escl serving it
// on a free port with kest-scan from the build, its temporary files in a
// private folder, and small HTTP helpers: Qt network for ordinary requests,
// a raw socket for requests no well-behaved client sends.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "scanner_sim.h"

struct HttpAnswer {
    int nStatus = 0;          // 0 when no answer came
    QByteArray type;
    QByteArray location;
    QByteArray body;
};

class EsclTestEnv {
public:
    // extraArgs: more of kest-escl's options.
    EsclTestEnv(const char *pszModel, int nFamily, const SimPlay &play, bool bUsb = false,
                const QStringList &extraArgs = QStringList());
    // Stops kest-scan's server, which must end by itself with status 0.
    ~EsclTestEnv();

    bool Started() const { return !m_strUrl.isEmpty(); }
    // The scanner's eSCL root URL as kest-escl printed it, and its name.
    QString Url() const { return m_strUrl; }
    QString Name() const { return m_strName; }
    QString BaseUrl() const;   // http://127.0.0.1:PORT
    int Port() const;
    QString TempDir() const { return m_dir.path() + QStringLiteral("/tmp"); }
    QString Dir() const { return m_dir.path(); }
    // Whether kest-escl still runs.
    bool Running() const { return m_server.state() == QProcess::Running; }
    QString ServerErrors() { return QString::fromUtf8(m_server.readAllStandardError()); }
    // Folders the jobs left under the temporary folder (kest-escl's work
    // folder itself excluded), and job folders still in it.
    QStringList Leftovers() const;

    // A request through Qt network; path relative to the root or absolute ("/x").
    HttpAnswer Http(const QByteArray &method, const QString &strPath, const QByteArray &body = QByteArray()) const;
    // Bytes sent as they are on a new connection; the whole reply (until
    // the server closes or 30 s pass).
    QByteArray Raw(const QByteArray &request) const;

    // Waits (up to 120 s) until the job's state in the status is strState.
    bool WaitJobState(const QString &strJobUri, const QString &strState) const;
    // The same for the newest job.
    bool WaitNewestJobState(const QString &strState) const;
    // Waits (up to 120 s) until the scanner runs no job.
    bool WaitIdle() const;

private:
    // Waits until strPattern's first group in the status is strValue.
    bool WaitStatus(const QString &strPattern, const QString &strValue) const;

    QTemporaryDir m_dir;
    std::unique_ptr<ScannerSim> m_pSim;
    QProcess m_server;
    QString m_strUrl;
    QString m_strName;
};

// What the simulated device plays: sheets in its feeder, and a fault.
SimPlay Sheets(int nSheets, SimFault fault = SimFault::None, int nFaultPage = 1);

// A ScanSettings document.
QByteArray ScanSettingsXml(const char *pszSource, const char *pszMode, int nDpi, const char *pszFormat,
                           bool bDuplex = false, int nWidth = 0, int nHeight = 0);

// Empty when the image shows chart page nChart scanned at nDpi in the mode
// (Color, Gray or Lineart), checked at the centres of the chart's cells;
// otherwise where it does not.
std::string ChartMismatch(const QImage &image, int nChart, int nDpi, const QString &strMode, int nTolerance = 0);
