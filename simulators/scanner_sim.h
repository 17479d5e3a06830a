// A simulated network scanner: a TCP scan port served by a protocol family
// and the discovery answers of the device, all on one address. With bUsb
// the scan port carries the USB transport's test socket instead.
#pragma once

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim_family.h"

class SimConnection;
struct SimPushButton;

struct ScannerSimOptions {
    std::string strAddress = "127.0.0.1";
    int nTcpPort = 9200;      // 0 picks a free port
    int nSlpPort = 427;       // 0 picks a free port, -1 does not answer
    int nMdnsPort = 5353;     // likewise
    std::string strModel = "Kest MF-312";
    int nFamily = 1;
    bool bUsb = false;        // the scan port plays the USB device (sim_usb_connection.h)
    // USB: presses of the scan button, each this long after the start, and
    // the push command it offers.
    struct PushPress {
        int nAfterMs;
        std::vector<uint8_t> cmd;
    };
    std::vector<PushPress> pushes;
    SimPlay play;

    // A simulator of the tests: the scan port on a free loopback port, and
    // no answers to discovery.
    static ScannerSimOptions ForTests()
    {
        ScannerSimOptions options;
        options.nTcpPort = 0;
        options.nSlpPort = options.nMdnsPort = -1;
        return options;
    }
};

class ScannerSim {
public:
    explicit ScannerSim(ScannerSimOptions options);
    ~ScannerSim();
    ScannerSim(const ScannerSim &) = delete;
    ScannerSim &operator=(const ScannerSim &) = delete;

    // Serves connections with this factory instead of the family's own
    // protocol; call before Start.
    void SetFamily(SimFamilyFactory factory);

    // Binds the ports and starts serving; false with a message on failure.
    bool Start(std::string &strError);
    void Stop();

    int TcpPort() const { return m_nTcpPort; }
    int SlpPort() const { return m_nSlpPort; }
    int MdnsPort() const { return m_nMdnsPort; }
    int Connections() const { return m_nConnections; }
    int DiscoveryAnswers() const { return m_nAnswers; }

private:
    struct Session;

    void ServiceLoop();
    void Accept();
    void Answer(int fd, bool bSlp);
    void ReapSessions(bool bAll);

    ScannerSimOptions m_options;
    SimFamilyFactory m_factory;
    int m_listenFd = -1;
    int m_slpFd = -1;
    int m_mdnsFd = -1;
    int m_wakeFd[2] = {-1, -1};
    int m_nTcpPort = 0;
    int m_nSlpPort = -1;
    int m_nMdnsPort = -1;
    std::atomic<int> m_nConnections{0};
    std::atomic<int> m_nAnswers{0};
    std::thread m_service;
    std::mutex m_mutex;
    std::list<std::unique_ptr<Session>> m_sessions;
    std::shared_ptr<SimPushButton> m_push;
};
