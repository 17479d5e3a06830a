/*
 * Splits a typed scanner address into host and optional port.
 */
#include "deviceaddress.h"

bool SplitDeviceAddress(const QString &strText, QString &strHost, quint16 &nPort)
{
    strHost = strText;
    nPort = 0;
    QString strPort;
    // Example: "[fe80::1]:8080" gives host fe80::1 and port 8080; after ']' only ':' plus a port
    // may follow.
    if (strText.startsWith(QLatin1Char('['))) {
        const int nEnd = strText.indexOf(QLatin1Char(']'));
        if (nEnd < 0)
            return false;
        strHost = strText.mid(1, nEnd - 1);
        if (nEnd + 1 < strText.size()) {
            if (strText.at(nEnd + 1) != QLatin1Char(':'))
                return false;
            strPort = strText.mid(nEnd + 2);
            if (strPort.isEmpty())
                return false;
        }
    } else if (strText.count(QLatin1Char(':')) == 1) {
        strHost = strText.section(QLatin1Char(':'), 0, 0);
        strPort = strText.section(QLatin1Char(':'), 1);
        if (strPort.isEmpty())
            return false;
    }
    if (!strPort.isEmpty()) {
        bool bOk = false;
        const uint nValue = strPort.toUInt(&bOk);
        // Rejects text that is not a number as well as port 0 and values above 65535.
        if (!bOk || nValue < 1 || nValue > 65535)
            return false;
        nPort = static_cast<quint16>(nValue);
    }
    return !strHost.isEmpty();
}
