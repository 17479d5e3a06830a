// Shared pieces of the scandesk tests: a private HOME and data folder per
// test, and waiting on Qt signals.
#pragma once

#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Gives the test a fresh HOME with the application's data folder in it
// (logging on unless told otherwise), and resets the process-wide state.
class TempHomeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString Home() const { return m_home.path(); }
    QString DataFolder() const { return m_home.path() + QStringLiteral("/.com.velora.scandesk"); }
    void WriteFlagFile(const QByteArray &content);
    QString ReadLog() const;

    QTemporaryDir m_home;
    QByteArray m_oldHome;
};

// Waits (processing events) until the spy has at least n signals.
bool WaitForSignals(QSignalSpy &spy, int n, int nTimeoutMs);

// Makes the OCR program reachable at its fixed paths: where the package is
// not installed, links them below strStageRoot to Debian's install and
// points KEST_STAGING_ROOT there for this process and its children (the
// test unsets it). False when a link cannot be made.
bool StageOcrProgram(const QString &strStageRoot);

// Runs a program (no shell); returns its exit code, -1 when it did not run.
int RunTool(const QString &strProgram, const QStringList &args, QByteArray *pOutput = nullptr);
