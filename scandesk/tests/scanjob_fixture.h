// A scan engine on its worker thread and a simulated network scanner on
// loopback, for tests that run whole scan jobs.
#pragma once

#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include "scanner_sim.h"
#include "scanobj.h"
#include "test_support.h"

class ScanJobFixture : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the simulator: the family's own device side with this play, or
    // the given device.
    void StartSim(std::function<std::unique_ptr<SimFamily>()> device = nullptr, int nFamily = 1,
                  const SimPlay &play = SimPlay());
    void StartJob(const QString &strModel, const QString &strAddr, quint16 nPort, const TPreSetPara &para);
    // Waits until a status other than progress and page naming arrives.
    bool WaitForEnd(int nTimeoutMs);
    // The job's last status, after WaitForEnd.
    int FinalStatus() const;
    quint16 SimPort() const { return static_cast<quint16>(m_pSim->TcpPort()); }

    static TPreSetPara FlatbedGreyA4();
    // A status that ends a job (not start, progress or page naming).
    static bool IsFinalStatus(int nCode);

    QThread m_thread;
    ScanObj *m_pScan = nullptr;
    QObject m_context;
    std::vector<int> m_codes;
    std::vector<tagDataHandleInfo> m_pages;
    std::unique_ptr<ScannerSim> m_pSim;
};
