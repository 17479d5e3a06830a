// The DNS-SD records of the served scanners (_uscan._tcp, with the TXT keys
// eSCL clients read), published through the Avahi daemon from Avahi's own
// thread. Without a daemon nothing is published and a line says so; the
// scanners are served all the same. A name taken on the network is
// replaced by Avahi's next alternative.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/thread-watch.h>

#include "escl_documents.h"
#include "escl_offers.h"

class EsclDnssd {
public:
    // bTls: the server speaks HTTPS, announced as _uscans._tcp.
    explicit EsclDnssd(bool bTls) : m_pszService(bTls ? "_uscans._tcp" : "_uscan._tcp") {}
    ~EsclDnssd();
    EsclDnssd(const EsclDnssd &) = delete;
    EsclDnssd &operator=(const EsclDnssd &) = delete;

    // strListen: where the server listens; a loopback server is announced
    // on the loopback interface only.
    void Add(const EsclIdentity &identity, const EsclModelOffers &offers, int nPort, const QString &strListen);
    void Publish();

    // The TXT record of a scanner, one "key=value" a string.
    static QStringList TxtRecord(const EsclIdentity &identity, const EsclModelOffers &offers);

private:
    const char *m_pszService;
    struct Record {
        QString strName;
        QStringList txt;
        int nPort;
        bool bLoopback;
    };
    static void OnClient(AvahiClient *pClient, AvahiClientState nState, void *pSelf);
    static void OnGroup(AvahiEntryGroup *pGroup, AvahiEntryGroupState nState, void *pSelf);
    void Register(AvahiClient *pClient);

    QList<Record> m_records;
    AvahiThreadedPoll *m_pPoll = nullptr;
    AvahiClient *m_pClient = nullptr;
    AvahiEntryGroup *m_pGroup = nullptr;
};
