// A private SANE set-up for one test: a configuration folder with dll.conf
// naming only "kest" and a kest.conf, a backend folder holding the built
// library as libsane-kest.so.1, a temporary folder for kest-scan's data,
// and the simulated scanner on loopback that kest.conf names.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "scanner_sim.h"

class SaneTestEnv {
public:
    // Starts the simulator for the model and family with the given sheets.
    SaneTestEnv(const char *pszModel, int nFamily, int nSheets);
    // The same with what the simulated device plays (sheets, faults).
    SaneTestEnv(const char *pszModel, int nFamily, const SimPlay &play);

    bool Started() const { return m_bStarted; }
    // "kest:127.0.0.1:PORT", the SANE name of the simulated scanner.
    QString DeviceName() const;
    // kest.conf's text (the simulator's line by default).
    void WriteConf(const QString &strText) const;
    QString SimLine() const;
    // Entries left in kest-scan's temporary folder.
    QStringList DataEntries() const;
    QString OutDir() const { return m_dir.path() + QStringLiteral("/out"); }

    // The environment for scanimage, and the same set in this process for
    // tests that call the backend directly.
    QProcessEnvironment Environment() const;
    void SetInProcess() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ScannerSim> m_pSim;
    QString m_strModel;
    bool m_bStarted = false;
};
