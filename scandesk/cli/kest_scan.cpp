// kest-scan: the command-line scanner. Lists the supported models, discovers
// scanners, or runs one scan job with scandesk's engine and converter and
// writes one BMP per page side, or the edited pages in the format asked for,
// or streams the pages as raw rows.
#include <QCoreApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QSet>

#include <csignal>
#include <cstdio>

#include "kestscan_button.h"
#include "kestscan_capabilities.h"
#include "kestscan_job.h"
#include "kestscan_options.h"
#include "netdiscovery.h"
#include "scannertable.h"
#include "signalbridge.h"
#include "usbcontext.h"

namespace {
void ListModels()
{
    // The table ends at its empty row; a model has a network side unless it is USB-only.
    const QStringList networkModels = GetManualEntryModels();
    for (const TScannerInfo *pRow = g_ScannerInfo; pRow->szModel[0] != '\0'; ++pRow) {
        const TScannerInfo &row = *pRow;
        const bool bNetwork = networkModels.contains(QString::fromUtf8(row.szModel));
        std::printf("%s\t%d\t%s\n", row.szModel, row.nFamily, bNetwork ? "usb,network" : "usb");
    }
}

void Discover()
{
    for (const QString &strModel : FindUsbScanners())
        std::printf("%s\tusb\n", qPrintable(strModel));
    NetDiscovery discovery;
    QSet<QString> seen;
    QObject::connect(&discovery, &NetDiscovery::ScannerFound, [&seen](const QString &strModel, const QString &strAddr) {
        const QString strLine = strModel + QLatin1Char('\t') + strAddr;
        if (isSuportScanner(strModel) && !seen.contains(strLine)) {
            seen.insert(strLine);
            std::printf("%s\n", qPrintable(strLine));
            std::fflush(stdout);
        }
    });
    QEventLoop loop;
    QObject::connect(&discovery, &NetDiscovery::Finished, &loop, &QEventLoop::quit);
    discovery.Start(NetDiscovery::DefaultRoutes());
    if (discovery.IsRunning())
        loop.exec();
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Standard error carries progress and one line on failure; the engine's
    // debug chatter (file locks and the like) stays out unless QT_LOGGING_RULES asks.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QStringList args = app.arguments();
    args.removeFirst();
    KestScanOptions options;
    QString strError;
    if (!ParseKestScanOptions(args, options, strError)) {
        std::fprintf(stderr, "kest-scan: %s\n", qPrintable(strError));
        return 2;
    }
    switch (options.action) {
    case KestScanOptions::Action::Help:
        std::printf("%s", qPrintable(KestScanUsage()));
        return 0;
    case KestScanOptions::Action::List:
        ListModels();
        return 0;
    case KestScanOptions::Action::Discover:
        Discover();
        return 0;
    case KestScanOptions::Action::Capabilities:
        PrintCapabilities();
        return 0;
    case KestScanOptions::Action::WaitButton: {
        KestScanButtonWait wait(options);
        SignalBridge bridge({SIGINT, SIGTERM, SIGHUP});
        QObject::connect(&bridge, &SignalBridge::Received, [&wait](int) { wait.Stop(); });
        return wait.Run();
    }
    case KestScanOptions::Action::Scan:
        break;
    }
    // A stream's reader that goes away ends the job through EPIPE, with the
    // clean-up of a cancelled one.
    if (options.bStream)
        std::signal(SIGPIPE, SIG_IGN);
    KestScanJob job(options);
    // Ctrl-C, a kill or a closed terminal stop the job the way the stop
    // button does, and the finished pages are kept.
    SignalBridge bridge({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&bridge, &SignalBridge::Received, [&job](int) { job.Stop(); });
    return job.Run();
}
