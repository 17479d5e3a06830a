// kest-escl's settings: the port, the address it listens on, whether it
// advertises itself, and the scanners it serves, read from escl.conf and
// the command line (the command line wins).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct EsclScannerEntry {
    QString strModel;        // as kest-scan --list names it
    QString strAddress;      // host, "USB" for a USB scanner
    quint16 nPort = 0;       // a simulator's port; 0: the family's own
};

struct EsclConfig {
    QString strConfigFile;
    int nPort = 9290;                          // 0 takes a free port
    QString strListen = QStringLiteral("localhost");   // an address, or "*" for every address
    bool bDnssd = true;
    // HTTPS with this certificate and key (PEM files); both or neither.
    QString strTlsCert;
    QString strTlsKey;
    bool bHelp = false;
    QList<EsclScannerEntry> scanners;
};

// The file kest-escl reads when --config names none.
QString DefaultEsclConfigFile();

// Parses "MODEL=ADDRESS[:PORT]" or "MODEL=usb"; false with a reason.
bool ParseScannerEntry(const QString &strText, EsclScannerEntry &entry, QString &strError);

// Reads the configuration file's text ("#" starts a comment; lines "port N",
// "listen ADDRESS|*", "dnssd on|off", "tls-cert FILE", "tls-key FILE",
// "scanner MODEL=ADDRESS[:PORT]|usb");
// false with the line number and reason of the first bad line.
bool ParseEsclConfigText(const QString &strText, EsclConfig &config, QString &strError);

// The command line (without the program name), with the file it names or
// the default one read first when it exists; false with a one-line reason.
bool ParseEsclArguments(const QStringList &args, EsclConfig &config, QString &strError);

// The --help text.
QString EsclUsage();
