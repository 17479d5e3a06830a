// kest-scansim: a simulated network scanner for trying scandesk without a
// device. It answers the discovery queries and serves the scan port with the
// protocol of the chosen family.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scanner_sim.h"

static void Usage()
{
    std::fprintf(stderr,
                 "usage: kest-scansim [--address A] [--port N] [--slp-port N] [--mdns-port N]\n"
                 "                    [--model NAME] [--family N]\n"
                 "  --address    IPv4 address to serve on (127.0.0.1)\n"
                 "  --port       scan port (9200; 0 picks a free one)\n"
                 "  --slp-port   service-location port (427; -1 does not answer)\n"
                 "  --mdns-port  name-service port (5353; -1 does not answer)\n"
                 "  --model      model name the device reports (Kest MF-312)\n"
                 "  --family     protocol family code 0-11 (1)\n");
}

static bool ParseInt(const char *pszText, int nMin, int nMax, int &nValue)
{
    char *pEnd = nullptr;
    const long n = std::strtol(pszText, &pEnd, 10);
    if (*pszText == '\0' || *pEnd != '\0' || n < nMin || n > nMax)
        return false;
    nValue = static_cast<int>(n);
    return true;
}

int main(int argc, char **argv)
{
    ScannerSimOptions options;
    for (int i = 1; i < argc; ++i) {
        const char *pszArg = argv[i];
        const char *pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        bool bOk = pszValue != nullptr;
        if (bOk && std::strcmp(pszArg, "--address") == 0)
            options.strAddress = pszValue;
        else if (bOk && std::strcmp(pszArg, "--port") == 0)
            bOk = ParseInt(pszValue, 0, 65535, options.nTcpPort);
        else if (bOk && std::strcmp(pszArg, "--slp-port") == 0)
            bOk = ParseInt(pszValue, -1, 65535, options.nSlpPort);
        else if (bOk && std::strcmp(pszArg, "--mdns-port") == 0)
            bOk = ParseInt(pszValue, -1, 65535, options.nMdnsPort);
        else if (bOk && std::strcmp(pszArg, "--model") == 0)
            options.strModel = pszValue;
        else if (bOk && std::strcmp(pszArg, "--family") == 0)
            bOk = ParseInt(pszValue, 0, 11, options.nFamily);
        else
            bOk = false;
        if (!bOk) {
            Usage();
            return 2;
        }
        ++i;
    }

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ScannerSim sim(options);
    std::string strError;
    if (!sim.Start(strError)) {
        std::fprintf(stderr, "kest-scansim: %s\n", strError.c_str());
        return 1;
    }
    std::printf("kest-scansim: %s on %s, scan port %d, SLP %d, mDNS %d, family %d\n", options.strModel.c_str(),
                options.strAddress.c_str(), sim.TcpPort(), sim.SlpPort(), sim.MdnsPort(), options.nFamily);
    std::fflush(stdout);
    int nSig = 0;
    sigwait(&stopSignals, &nSig);
    sim.Stop();
    return 0;
}
