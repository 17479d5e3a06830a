// kest-escl: every configured scanner as a driverless eSCL scanner. Each is
// served at its own root on one HTTP port; the jobs run kest-scan, so that
// the pages are those kest-scan gives for the same settings.
#include <QCoreApplication>
#include <QLoggingCategory>

#include <csignal>
#include <cstdio>

#include "escl_config.h"
#include "escl_service.h"
#include "signalbridge.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // A client that goes away is noticed by the failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args = app.arguments();
    args.removeFirst();
    EsclConfig config;
    QString strError;
    if (!ParseEsclArguments(args, config, strError)) {
        std::fprintf(stderr, "kest-escl: %s\n", qPrintable(strError));
        return 2;
    }
    if (config.bHelp) {
        std::printf("%s", qPrintable(EsclUsage()));
        return 0;
    }
    EsclService service;
    if (!service.Start(config, strError)) {
        std::fprintf(stderr, "kest-escl: %s\n", qPrintable(strError));
        return 1;
    }
    // The jobs' devices are stopped and their files removed on the way out.
    SignalBridge bridge({SIGINT, SIGTERM, SIGHUP});
    QObject::connect(&bridge, &SignalBridge::Received, &app, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
