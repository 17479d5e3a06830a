#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "appglobals.h"
#include "datapath.h"
#include "instanceguard.h"
#include "logging.h"
#include "mainwindow.h"
#include "signalbridge.h"
#include "topwidget.h"
#include "uitranslation.h"

namespace {
const int kShowSignal = SIGRTMIN + 1;
constexpr int kStopWaitMs = 6000;   // how long a stopping scan may take at exit

void ShowMainWindow(int nSig)
{
    OutputString(QStringLiteral("ShowMainWindow sig = %1").arg(nSig));
    g_pMainWindow->show();
    g_pMainWindow->activateWindow();
    g_pMainWindow->raise();
    g_pMainWindow->ShowTopWidget(1);
}

void term(int nSig)
{
    OutputString(QStringLiteral("term sig = %1").arg(nSig));
    g_pMainWindow->hide();
    // A running job is stopped; the pages it finished stay in the data folder.
    if (g_pMainWindow->Top()->IsJobRunning()) {
        const bool bStopped = g_pMainWindow->Top()->StopForExit(kStopWaitMs);
        OutputString(bStopped ? QStringLiteral("term: scan stopped") : QStringLiteral("term: scan did not stop"));
    }
    // The next start then uses the default settings.
    if (nSig == SIGPWR)
        TopWidget::ResetConfig();
    ::_exit(0);
}

void OnSignal(int nSig)
{
    if (nSig == kShowSignal)
        ShowMainWindow(nSig);
    else
        term(nSig);
}
} // namespace

int RunScanDesk(int argc, char **argv)
{
    // Answered before anything starts: no window, no second-start signal.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("usage: scandesk [0]\n"
                   "The desktop scanning application: scan, edit and save pages from the supported\n"
                   "scanners on USB and the network. A second start shows the running window.\n"
                   "  0        start with the window hidden (it stays in the background)\n"
                   "  --help   this text\n"
                   "kest-scan scans from the command line.\n",
                   stdout);
        return 0;
    }
    if (argc > 4 && std::strcmp(argv[1], "2") == 0) {
        g_bSDKWeb = true;
        g_strFolderName = QStringLiteral(".com.velora.scandesk2");
        g_strProcessName = QStringLiteral("velora_scandesk2");
    }

    // A later start may signal us as soon as it can find us: hold the
    // show signal back until its handler is in place.
    SignalBridge::Block(kShowSignal);
    SetOwnProcessName();
    const int nPid = GetPerPID();
    OutputString(QStringLiteral("has running : pid = %1").arg(nPid));
    if (nPid != -1) {
        ::kill(nPid, kShowSignal);
        return 0;
    }
    if (drop_root_privileges() != 0)
        OutputString(QStringLiteral("drop root fail."));
    OutputString(QStringLiteral("argc = %1").arg(argc));
    OutputString(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    g_bShowMainWindow = !(argc >= 2 && std::strcmp(argv[1], "0") == 0);
    OutputString(g_bShowMainWindow ? QStringLiteral("g_bShowMainWindow = true")
                                   : QStringLiteral("g_bShowMainWindow = false"));

    // The main window's data folder, made before the toolkit starts so that a
    // refusal leaves nothing behind.
    if (!CreateDataPath()) {
        qCritical("scandesk: no private data folder can be made in the home folder");
        return 1;
    }
    CreateLogFlagFile();

    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);

    SignalBridge bridge({kShowSignal, SIGTERM, SIGPWR});
    QObject::connect(&bridge, &SignalBridge::Received, &app, OnSignal);
    SignalBridge::Unblock(kShowSignal);

    QApplication::setWindowIcon(QIcon(g_strIconName));
    QApplication::setQuitOnLastWindowClosed(false);

    // The user's language for every text the windows show.
    InstallUiTranslation(QLocale::system());
    MainWindow window;
    g_pMainWindow = &window;
    window.setVisible(g_bShowMainWindow);

    QTranslator translator;
    if (translator.load(QStringLiteral("qt_") + QLocale::system().name(),
                        QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&translator);

    if (g_bSDKWeb) {
        g_strSavePathSDKWeb = QString::fromLocal8Bit(argv[3]);
        window.ConnectToWebServer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                                  QString::fromLocal8Bit(argv[4]));
        QApplication::setQuitOnLastWindowClosed(true);
    }
    OutputString(QStringLiteral("main window ready"));
    const int nRet = QApplication::exec();
    g_pMainWindow = nullptr;
    return nRet;
}
