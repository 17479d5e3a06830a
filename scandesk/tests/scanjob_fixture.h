// A scan engine on its worker thread and a simulated network scanner on
// loopback, for tests that run whole scan jobs.
#pragma once

#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <vector>

#include "scanner_sim.h"
#include "scanobj.h"
#include "scandesk_test_env.h"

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
    // The last status that ends a job, after WaitForEnd: how the job ended.
    int FinalStatus() const;
    quint16 SimPort() const { return static_cast<quint16>(m_pSim->TcpPort()); }
    // The address jobs use: "USB" (through the USB transport's test socket)
    // when m_bUsb is set, else the simulator's.
    QString JobAddress() const;

    // Starts the family's own simulated device with this play and runs one
    // job against it to its end.
    void Run(const QString &strModel, int nFamily, const SimPlay &play, const TPreSetPara &para);

    struct FaultCase {
        SimFault fault;
        int nPage;          // page of the fault, in scan order
        int nSource;        // UI text of the source
        int nStatus;        // the job's status
        size_t nPagesKept;
    };
    // Runs one grey A6 job per case against a device with three sheets: the
    // job ends with the case's status, the pages finished before the fault
    // are handed over, and the data folder holds those pages and nothing
    // else. bOneFinal: the family reports no status before its final one.
    void ExpectFaults(const QString &strModel, int nFamily, const std::vector<FaultCase> &cases, bool bOneFinal);

    static TPreSetPara FlatbedGreyA4();
    // A preset of UI texts (source, colour, resolution, area), gamma 1.0
    // so that the rows stay as the device sent them.
    static TPreSetPara Preset(int nSource, int nColour, int nResolution, int nArea);
    // The number a page file's name ends in: its place in reading order.
    static int PageNumber(const QString &strFile);
    // Samples the interior of a raw page file at cell centres against the
    // chart page the device scanned.
    static void ExpectChart(const QString &strFile, const TScanInfo &info, int nRows, int nChartPage, bool bRgb);
    // The page data files in the data folder.
    QStringList DataFiles() const;

    bool m_bUsb = false;   // the simulator plays the USB device side
    QThread m_thread;
    ScanObj *m_pScan = nullptr;
    QObject m_context;
    std::vector<int> m_codes;
    std::vector<tagDataHandleInfo> m_pages;
    std::unique_ptr<ScannerSim> m_pSim;
};
