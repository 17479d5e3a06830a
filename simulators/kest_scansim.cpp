// kest-scansim: a simulated network scanner for trying scandesk without a
// device. It answers the discovery queries and serves the scan port with the
// protocol of the chosen family (a TCP stream, or the web service of the
// HTTP families), scanning a test chart, with faults on request.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "kest_text.h"
#include "scanner_sim.h"

// "SECONDS[:HEX]": the time of the button press and its command.
static bool ParsePush(const char *pszText, ScannerSimOptions &options)
{
    // The push command used when --push gives no hex part; each press gets its own copy of these
    // bytes.
    static const uint8_t kFeederToPdf[] = {0x56, 2, 2, 0, 2, 1, 1, 0};
    const std::string strText = pszText;
    const size_t nColon = strText.find(':');
    char *pEnd = nullptr;
    const double dSeconds = std::strtod(strText.c_str(), &pEnd);
    // nColon is npos without a colon, so the min makes strtod consume exactly the seconds part:
    // "2.5:0aff" stops at the colon and passes, "2x" stops after one of two characters and fails.
    // The negated range test also refuses NaN, since every comparison with NaN is false.
    if (pEnd != strText.c_str() + std::min(nColon, strText.size()) || !(dSeconds >= 0 && dSeconds <= 3600))
        return false;
    // Seconds become whole milliseconds, truncated: 2.5 gives 2500 and 0.0004 gives 0.
    ScannerSimOptions::PushPress press{static_cast<int>(dSeconds * 1000),
                                       {std::begin(kFeederToPdf), std::end(kFeederToPdf)}};
    if (nColon != std::string::npos) {
        const std::string strHex = strText.substr(nColon + 1);
        // The hex part must be an even number of hex digits, 64 at most (32 bytes); "5" or "zz" is
        // refused and no press is added.
        if (strHex.empty() || strHex.size() % 2 != 0 || strHex.size() > 64 ||
            strHex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            return false;
        // A given command replaces the default rather than extending it.
        press.cmd.clear();
        for (size_t i = 0; i < strHex.size(); i += 2)
            press.cmd.push_back(static_cast<uint8_t>(std::stoul(strHex.substr(i, 2), nullptr, 16)));
    }
    // Each --push appends one press, which is why the option may be repeated.
    options.pushes.push_back(std::move(press));
    return true;
}

static void Usage(FILE *pOut)
{
    std::fprintf(pOut,
                 "usage: kest-scansim [--help] [--address A] [--port N] [--slp-port N] [--mdns-port N]\n"
                 "                    [--model NAME] [--family N] [--sheets N] [--jpeg] [--job-info]\n"
                 "                    [--back-first] [--report-times] [--text-chart] [--intruder A] [--usb]\n"
                 "                    [--push SECONDS[:COMMAND]]\n"
                 "                    [--fault KIND[@PAGE]] [DEVICE BEHAVIOUR ...]\n"
                 "  --address    IPv4 address to serve on (127.0.0.1)\n"
                 "  --port       scan port, or web service port of the HTTP families\n"
                 "               (9200; 0 picks a free one)\n"
                 "  --slp-port   service-location port (427; -1 does not answer)\n"
                 "  --mdns-port  name-service port (5353; -1 does not answer)\n"
                 "  --model      model name the device reports (Kest MF-312)\n"
                 "  --family     protocol family code 0-11 (1)\n"
                 "  --usb        play the family's USB device side on the port, for kest-scan and\n"
                 "               scandesk started with KEST_SCAN_USB_SOCKET=ADDRESS:PORT (no\n"
                 "               discovery answers)\n"
                 "  --push       with --usb: the scan button is pressed SECONDS after the start;\n"
                 "               the push command, in hex, is offered once to the host's push-scan\n"
                 "               monitor (5602020002010100: feeder, colour, 300 dpi, one merged PDF);\n"
                 "               may be given again for more presses\n"
                 "  --sheets     sheets in the feeder (1; 0 is an empty feeder)\n"
                 "  --jpeg       send pages as JPEG data instead of raw rows\n"
                 "  --job-info   ask the host for the job information at the lock\n"
                 "  --back-first two-sided A3 jobs end each back page before its front\n"
                 "  --report-times  print per job the image bytes and the time spent sending them,\n"
                 "               and per page when its data went out (seconds since 1970)\n"
                 "  --text-chart pages of English and Chinese words (for OCR) instead of colour cells\n"
                 "  --intruder   HTTP L: this local address pushes a forged stream to the\n"
                 "               host's page port before the device does\n"
                 "  --fault      busy, no-paper, jam, cover-open, drop (the connection, halfway\n"
                 "               through the page), absurd-length (a block of about 2 GiB),\n"
                 "               truncated (the page's image ends halfway), and for the HTTP\n"
                 "               families malformed (XML or JSON) or http-500 (first request);\n"
                 "               @PAGE: the page, counted from 1 in scan order (1)\n"
                 "device behaviours a real device may show:\n"
                 "  --zero-event-values   jotta: control events carry 0 as their value\n"
                 "  --cancel-ends-job     jotta: a stop ends the page and the job (no abort)\n"
                 "  --surplus-rows N      compact L: each page has N rows more than asked\n"
                 "  --short-page N        PXM stream: page N ends halfway, its header unchanged\n"
                 "  --nested-status       HTTP L: the status flags sit in a nested object\n"
                 "  --empty-push          HTTP L: the first page stream closes before any data\n"
                 "  --busy-polls N        SOAP: the first N state requests answer \"Processing\"\n"
                 "  --cancel-fails        SOAP: a cancel is answered with a fault\n"
                 "  --malformed-job       SOAP: the create-job reply is broken XML\n"
                 "  --turn-wait MS        manual duplex (M, jotta): the user turns the stack in MS\n"
                 "                        milliseconds (300); a stop ends the wait\n");
}

static bool ParseInt(const char *pszText, int nMin, int nMax, int &nValue)
{
    // nValue is written only when the text parses and lies within nMin..nMax, so a refused value
    // leaves the field as it was.
    long n = 0;
    if (!kest_parse_whole(pszText, nMin, nMax, &n))
        return false;
    nValue = static_cast<int>(n);
    return true;
}

static bool ParseFault(const char *pszText, SimPlay &play)
{
    static const struct {
        const char *pszName;
        SimFault fault;
    } kFaults[] = {{"busy", SimFault::Busy}, {"no-paper", SimFault::NoPaper}, {"jam", SimFault::Jam},
                   {"cover-open", SimFault::CoverOpen}, {"drop", SimFault::Drop},
                   {"absurd-length", SimFault::AbsurdLength}, {"malformed", SimFault::Malformed},
                   {"truncated", SimFault::Truncated}, {"http-500", SimFault::Http500}};
    const std::string strText = pszText;
    const size_t nAt = strText.find('@');
    const std::string strName = strText.substr(0, nAt);
    // Resetting the page on every call makes "jam" alone fault page 1 even after an earlier
    // "--fault jam@3".
    play.nFaultPage = 1;
    // The page is checked before the name, so "jam@0" fails on its page (1..100000) even though
    // the name is known.
    if (nAt != std::string::npos && !ParseInt(strText.c_str() + nAt + 1, 1, 100000, play.nFaultPage))
        return false;
    // Names match exactly; a later --fault overwrites the earlier one, since play holds a single
    // fault and page.
    for (const auto &row : kFaults) {
        if (strName == row.pszName) {
            play.fault = row.fault;
            return true;
        }
    }
    return false;
}

int main(int argc, char **argv)
{
    ScannerSimOptions options;
    for (int i = 1; i < argc; ++i) {
        const char *pszArg = argv[i];
        // Switches without a value.
        bool *pFlag = nullptr;
        if (std::strcmp(pszArg, "--jpeg") == 0)
            pFlag = &options.play.bJpeg;
        else if (std::strcmp(pszArg, "--job-info") == 0)
            pFlag = &options.play.bAskJobInfo;
        else if (std::strcmp(pszArg, "--back-first") == 0)
            pFlag = &options.play.bBackFirst;
        else if (std::strcmp(pszArg, "--report-times") == 0)
            pFlag = &options.play.bReportTimes;
        else if (std::strcmp(pszArg, "--text-chart") == 0)
            pFlag = &options.play.bTextChart;
        else if (std::strcmp(pszArg, "--usb") == 0)
            pFlag = &options.bUsb;
        else if (std::strcmp(pszArg, "--zero-event-values") == 0)
            pFlag = &options.play.bZeroEventValues;
        else if (std::strcmp(pszArg, "--cancel-ends-job") == 0)
            pFlag = &options.play.bCancelEndsJob;
        else if (std::strcmp(pszArg, "--nested-status") == 0)
            pFlag = &options.play.bNestedStatus;
        else if (std::strcmp(pszArg, "--empty-push") == 0)
            pFlag = &options.play.bEmptyPush;
        else if (std::strcmp(pszArg, "--cancel-fails") == 0)
            pFlag = &options.play.bCancelFails;
        else if (std::strcmp(pszArg, "--malformed-job") == 0)
            pFlag = &options.play.bMalformedJob;
        // A switch never consumes the following argument, so it may sit anywhere, even between two
        // valued options.
        if (pFlag) {
            *pFlag = true;
            continue;
        }
        // --help exits at its position: arguments after it are not checked at all.
        if (std::strcmp(pszArg, "--help") == 0) {
            Usage(stdout);
            return 0;
        }
        // Every other option takes the next argument as its value; a last option without one fails
        // below.
        const char *pszValue = i + 1 < argc ? argv[i + 1] : nullptr;
        bool bOk = pszValue != nullptr;
        // The port ranges allow 0 for the scan port and -1 for the discovery ports, the values the
        // usage text gives meaning to.
        if (bOk && std::strcmp(pszArg, "--address") == 0)
            options.strAddress = pszValue;
        else if (bOk && std::strcmp(pszArg, "--port") == 0)
            bOk = ParseInt(pszValue, 0, 65535, options.nTcpPort);
        else if (bOk && std::strcmp(pszArg, "--slp-port") == 0)
            bOk = ParseInt(pszValue, -1, 65535, options.nSlpPort);
        else if (bOk && std::strcmp(pszArg, "--mdns-port") == 0)
            bOk = ParseInt(pszValue, -1, 65535, options.nMdnsPort);
        else if (bOk && std::strcmp(pszArg, "--intruder") == 0)
            options.play.strIntruder = pszValue;
        else if (bOk && std::strcmp(pszArg, "--model") == 0)
            options.strModel = pszValue;
        else if (bOk && std::strcmp(pszArg, "--family") == 0)
            bOk = ParseInt(pszValue, 0, 11, options.nFamily);
        else if (bOk && std::strcmp(pszArg, "--sheets") == 0)
            bOk = ParseInt(pszValue, 0, 10000, options.play.nSheets);
        else if (bOk && std::strcmp(pszArg, "--surplus-rows") == 0)
            bOk = ParseInt(pszValue, 0, 1000, options.play.nSurplusRows);
        else if (bOk && std::strcmp(pszArg, "--short-page") == 0)
            bOk = ParseInt(pszValue, 1, 100000, options.play.nShortPage);
        else if (bOk && std::strcmp(pszArg, "--turn-wait") == 0)
            bOk = ParseInt(pszValue, 0, 3600000, options.play.nTurnWaitMs);
        else if (bOk && std::strcmp(pszArg, "--busy-polls") == 0)
            bOk = ParseInt(pszValue, 0, 100, options.play.nBusyPolls);
        else if (bOk && std::strcmp(pszArg, "--push") == 0)
            bOk = ParsePush(pszValue, options);
        else if (bOk && std::strcmp(pszArg, "--fault") == 0)
            bOk = ParseFault(pszValue, options.play);
        else
            bOk = false;
        // Unknown options land here as well, so a mistyped option prints the usage and exits with
        // 2.
        if (!bOk) {
            Usage(stderr);
            return 2;
        }
        // Skips the value just consumed.
        ++i;
    }

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stopSignals;
    // Threads inherit the creating thread's signal mask, so blocking here before ScannerSim starts
    // any keeps SIGINT and SIGTERM pending for sigwait instead of letting them reach another
    // thread and end the process by their default action.
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    if (options.bUsb) {
        // A USB device is not found on the network.
        options.nSlpPort = -1;
        options.nMdnsPort = -1;
    }
    ScannerSim sim(options);
    std::string strError;
    // A start failure prints its reason and exits with 1, apart from the 2 of bad arguments.
    if (!sim.Start(strError)) {
        std::fprintf(stderr, "kest-scansim: %s\n", strError.c_str());
        return 1;
    }
    // The ports printed are those the simulator reports, not the ones given, so a script can read
    // them from this line.
    std::printf("kest-scansim: %s on %s, %s port %d, SLP %d, mDNS %d, family %d\n", options.strModel.c_str(),
                options.strAddress.c_str(), options.bUsb ? "USB" : "scan", sim.TcpPort(), sim.SlpPort(),
                sim.MdnsPort(), options.nFamily);
    // Stdout to a pipe is fully buffered; without the flush a reading script would not see this
    // line while the process blocks in sigwait.
    std::fflush(stdout);
    int nSig = 0;
    // Either stop signal ends the wait; the simulator is stopped and the exit status is 0, so a
    // stop counts as a normal end.
    sigwait(&stopSignals, &nSig);
    sim.Stop();
    return 0;
}
