/*
 * Builds an EsclConfig from a settings file and then from the command line. ParseEsclArguments
 * first scans the arguments only for --config to choose the file. It reads that file through
 * ReadConfigFile and ParseEsclConfigText, then walks every argument again, so options override the
 * file's values. The file and the command line share ParsePort and ParseScannerEntry. The scanners
 * given on the command line replace the file's list only when at least one is given. A final check
 * requires that the TLS certificate and key are both set or both unset, whichever source set them.
 */
#include "escl_config.h"

#include <QFile>

#include "deviceaddress.h"

namespace {
// Upper bound of the configuration file: a few hundred scanners.
constexpr qint64 kMaxConfigBytes = 256 * 1024;

// Accepts 0 to 65535, where 0 later asks for a free port; on failure nPort keeps its previous
// value.
bool ParsePort(const QString &strText, int &nPort)
{
    bool bOk = false;
    const int n = strText.toInt(&bOk);
    if (!bOk || n < 0 || n > 65535)
        return false;
    nPort = n;
    return true;
}

bool ParseOnOff(const QString &strText, bool &bValue)
{
    // Only these exact lowercase words match, so "On" or "true" fail and bValue keeps its value.
    if (strText == QLatin1String("on") || strText == QLatin1String("yes")) {
        bValue = true;
        return true;
    }
    if (strText == QLatin1String("off") || strText == QLatin1String("no")) {
        bValue = false;
        return true;
    }
    return false;
}

bool ReadConfigFile(const QString &strFile, bool bMustExist, EsclConfig &config, QString &strError)
{
    QFile file(strFile);
    // A missing file is fine only when --config did not name it; a named file that is missing
    // fails at open.
    if (!file.exists() && !bMustExist)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        strError = QStringLiteral("cannot read %1: %2").arg(strFile, file.errorString());
        return false;
    }
    // Reading one byte more than the limit is enough to tell an oversized file without reading all
    // of it.
    const QByteArray text = file.read(kMaxConfigBytes + 1);
    if (text.size() > kMaxConfigBytes) {
        strError = QStringLiteral("%1 is larger than %2 bytes").arg(strFile).arg(kMaxConfigBytes);
        return false;
    }
    if (!ParseEsclConfigText(QString::fromUtf8(text), config, strError)) {
        // The result reads "FILE:LINE: reason", because ParseEsclConfigText already puts the line
        // number in front.
        strError = strFile + QLatin1Char(':') + strError;
        return false;
    }
    return true;
}
} // namespace

QString DefaultEsclConfigFile()
{
    // The path comes from a build-time macro.
    return QStringLiteral(KEST_ESCL_CONFIG_FILE);
}

bool ParseScannerEntry(const QString &strText, EsclScannerEntry &entry, QString &strError)
{
    const int nEq = strText.lastIndexOf(QLatin1Char('='));
    const QString strModel = strText.left(nEq).trimmed();
    const QString strWhere = strText.mid(nEq + 1).trimmed();
    if (nEq < 0 || strModel.isEmpty() || strWhere.isEmpty()) {
        strError = QStringLiteral("a scanner is MODEL=ADDRESS[:PORT] or MODEL=usb, not \"%1\"").arg(strText);
        return false;
    }
    // The reset clears fields left by an earlier use, so a usb entry always has port 0.
    entry = EsclScannerEntry();
    entry.strModel = strModel;
    if (strWhere.compare(QLatin1String("usb"), Qt::CaseInsensitive) == 0) {
        entry.strAddress = QStringLiteral("USB");
        return true;
    }
    if (!SplitDeviceAddress(strWhere, entry.strAddress, entry.nPort)) {
        strError = QStringLiteral("\"%1\" is not an address with an optional port 1-65535").arg(strWhere);
        return false;
    }
    return true;
}

bool ParseEsclConfigText(const QString &strText, EsclConfig &config, QString &strError)
{
    const QStringList lines = strText.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        // Text after '#' is dropped first, so "port 8080 # test" reads as key "port" and value
        // "8080". Only a single space separates the key from its value.
        const QString strLine = lines[i].section(QLatin1Char('#'), 0, 0).trimmed();
        if (strLine.isEmpty())
            continue;
        const QString strKey = strLine.section(QLatin1Char(' '), 0, 0);
        const QString strValue = strLine.section(QLatin1Char(' '), 1).trimmed();
        bool bOk = false;
        QString strReason;
        // A later line with the same key overwrites the earlier value, while each scanner line
        // adds one entry. Settings read before a bad line stay in config.
        if (strKey == QLatin1String("port")) {
            bOk = ParsePort(strValue, config.nPort);
        } else if (strKey == QLatin1String("listen")) {
            config.strListen = strValue;
            bOk = !strValue.isEmpty();
        } else if (strKey == QLatin1String("dnssd")) {
            bOk = ParseOnOff(strValue, config.bDnssd);
        } else if (strKey == QLatin1String("tls-cert")) {
            config.strTlsCert = strValue;
            bOk = !strValue.isEmpty();
        } else if (strKey == QLatin1String("tls-key")) {
            config.strTlsKey = strValue;
            bOk = !strValue.isEmpty();
        } else if (strKey == QLatin1String("scanner")) {
            EsclScannerEntry entry;
            bOk = ParseScannerEntry(strValue, entry, strReason);
            if (bOk)
                config.scanners.append(entry);
        }
        // An unknown key leaves bOk false and is reported here with its 1-based line number. Only
        // a scanner line gives a specific reason.
        if (!bOk) {
            strError = QStringLiteral("%1: %2").arg(i + 1).arg(strReason.isEmpty() ? QStringLiteral("cannot read \"%1\"").arg(strLine) : strReason);
            return false;
        }
    }
    return true;
}

bool ParseEsclArguments(const QStringList &args, EsclConfig &config, QString &strError)
{
    // The file first, so that the command line overrides it.
    QString strFile = DefaultEsclConfigFile();
    bool bFileGiven = false;
    for (int i = 0; i < args.size(); ++i) {
        // This first pass looks only for the file name; if --config appears more than once, the
        // last one wins.
        if (args[i] == QLatin1String("--config") && i + 1 < args.size()) {
            strFile = args[i + 1];
            bFileGiven = true;
        } else if (args[i].startsWith(QLatin1String("--config="))) {
            strFile = args[i].mid(9);
            bFileGiven = true;
        }
    }
    config.strConfigFile = strFile;
    // The file's values are loaded before the second pass, so the options in that pass replace
    // them.
    if (!ReadConfigFile(strFile, bFileGiven, config, strError))
        return false;
    QList<EsclScannerEntry> scanners;
    for (int i = 0; i < args.size(); ++i) {
        QString strName = args[i];
        QString strValue;
        const int nEq = strName.indexOf(QLatin1Char('='));
        // "--name=value" splits at the first '='. Any other word except the two flags takes the
        // next argument as its value, so a stray word fails as an unknown option after it has used
        // that value.
        if (strName.startsWith(QLatin1String("--")) && nEq > 0) {
            strValue = strName.mid(nEq + 1);
            strName = strName.left(nEq);
        } else if (strName != QLatin1String("--help") && strName != QLatin1String("--no-dnssd")) {
            if (i + 1 >= args.size()) {
                strError = QStringLiteral("%1 needs a value (see --help)").arg(strName);
                return false;
            }
            // Skips the value so that it is not read again as an option name.
            strValue = args[++i];
        }
        bool bOk = true;
        if (strName == QLatin1String("--help")) {
            config.bHelp = true;
        } else if (strName == QLatin1String("--no-dnssd")) {
            config.bDnssd = false;
        } else if (strName == QLatin1String("--config")) {
        } else if (strName == QLatin1String("--port")) {
            bOk = ParsePort(strValue, config.nPort);
            if (!bOk)
                strError = QStringLiteral("--port takes 0-65535, not \"%1\"").arg(strValue);
        } else if (strName == QLatin1String("--listen")) {
            config.strListen = strValue;
        } else if (strName == QLatin1String("--tls-cert")) {
            config.strTlsCert = strValue;
        } else if (strName == QLatin1String("--tls-key")) {
            config.strTlsKey = strValue;
        } else if (strName == QLatin1String("--scanner")) {
            EsclScannerEntry entry;
            bOk = ParseScannerEntry(strValue, entry, strError);
            // A failed entry is also appended, but bOk is false, so the function returns before
            // the list is used.
            scanners.append(entry);
        } else {
            strError = QStringLiteral("unknown option %1 (see --help)").arg(strName);
            bOk = false;
        }
        if (!bOk)
            return false;
    }
    // Scanners named on the command line replace those of the file.
    if (!scanners.isEmpty())
        config.scanners = scanners;
    // This catches a half pair from either source, for example tls-cert in the file and no key
    // anywhere.
    if (config.strTlsCert.isEmpty() != config.strTlsKey.isEmpty()) {
        strError = QStringLiteral("HTTPS needs both a certificate and its key (tls-cert and tls-key)");
        return false;
    }
    return true;
}

QString EsclUsage()
{
    // %1 is replaced by the default settings file path.
    return QStringLiteral(
               "usage: kest-escl [--config FILE] [--port N] [--listen ADDRESS|*] [--no-dnssd]\n"
               "                 [--tls-cert FILE --tls-key FILE] [--scanner \"MODEL=ADDRESS[:PORT]|usb\" ...]\n"
               "Serves each scanner as a driverless eSCL scanner and prints one line per scanner,\n"
               "NAME<TAB>URL, the URL being the scanner's eSCL root.\n\n"
               "  --help              this text\n"
               "  --config FILE       settings file (%1, read when it exists)\n"
               "  --port N            TCP port (9290; 0 takes a free one)\n"
               "  --listen ADDRESS    address to listen on (localhost; * for every address)\n"
               "  --no-dnssd          do not advertise the scanners with DNS-SD\n"
               "  --tls-cert FILE     serve HTTPS with this certificate (PEM), announced as _uscans._tcp\n"
               "  --tls-key FILE      the certificate's private key (PEM)\n"
               "  --scanner M=A       a scanner to serve: the model as kest-scan --list names it, and\n"
               "                      its address (a port only for simulators) or usb; repeatable,\n"
               "                      replaces the file's scanners\n\n"
               "The file holds lines \"port N\", \"listen ADDRESS\", \"dnssd on|off\", \"tls-cert FILE\",\n"
               "\"tls-key FILE\" and \"scanner MODEL=ADDRESS[:PORT]|usb\"; # starts a comment.\n")
        .arg(DefaultEsclConfigFile());
}
