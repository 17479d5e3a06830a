/*
 * Announces the served scanners over DNS-SD through the Avahi client library. Add stores one
 * Record per scanner, holding its name, TXT strings, port and loopback flag. Publish starts
 * Avahi's threaded poll, and OnClient and OnGroup then run on that thread. When the daemon is
 * running they call Register, which puts every record into one entry group and commits it.
 * Register reads m_records on Avahi's thread, so the records are added before Publish starts it. A
 * name collision renames every record and registers the group again.
 */
#include "escl_dnssd.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <net/if.h>

#include <cstdio>

#include "escl_jobplan.h"

EsclDnssd::~EsclDnssd()
{
    // Stopping the poll thread first means no callback touches this object while the client is
    // freed.
    if (m_pPoll)
        avahi_threaded_poll_stop(m_pPoll);
    if (m_pClient)
        avahi_client_free(m_pClient);   // frees its entry group too
    // The poll is freed last because the client was created on it.
    if (m_pPoll)
        avahi_threaded_poll_free(m_pPoll);
}

QStringList EsclDnssd::TxtRecord(const EsclIdentity &identity, const EsclModelOffers &offers)
{
    const EsclOfferSummary summary = SummariseOffers(offers);
    QStringList cs;
    for (const QString &strMode : summary.colorModes) {
        // RGB24 maps to "color" and Grayscale8 to "grayscale"; any other mode name counts as
        // "binary".
        if (strMode == QLatin1String("RGB24"))
            cs << QStringLiteral("color");
        else if (strMode == QLatin1String("Grayscale8"))
            cs << QStringLiteral("grayscale");
        else
            cs << QStringLiteral("binary");
    }
    QStringList sources;
    if (summary.bPlaten)
        sources << QStringLiteral("platen");
    if (summary.bFeeder)
        sources << QStringLiteral("adf");
    QStringList pdl;
    for (const char *pszFormat : kEsclFormats)
        pdl << QLatin1String(pszFormat);
    // rs drops the root's leading '/', for example "/x/eSCL" becomes "x/eSCL". pdl lists
    // kEsclFormats, the same formats the capabilities document offers.
    return {QStringLiteral("txtvers=1"),
            QStringLiteral("vers=2.63"),
            QStringLiteral("ty=") + identity.strName,
            QStringLiteral("rs=") + identity.strRoot.mid(1),
            QStringLiteral("representation=") + identity.strRoot + QStringLiteral("/icon.png"),
            QStringLiteral("uuid=") + identity.strUuid,
            QStringLiteral("cs=") + cs.join(QLatin1Char(',')),
            QStringLiteral("pdl=") + pdl.join(QLatin1Char(',')),
            QStringLiteral("is=") + sources.join(QLatin1Char(',')),
            QStringLiteral("duplex=") + (summary.bDuplex ? QStringLiteral("T") : QStringLiteral("F"))};
}

void EsclDnssd::Add(const EsclIdentity &identity, const EsclModelOffers &offers, int nPort, const QString &strListen)
{
    // The test is textual: "localhost", "127.*" and "::1" count as loopback, and anything else,
    // including "*", is announced on every interface.
    const bool bLoopback = strListen == QLatin1String("localhost") || strListen.startsWith(QLatin1String("127.")) ||
                           strListen == QLatin1String("::1");
    m_records.append({identity.strName, TxtRecord(identity, offers), nPort, bLoopback});
}

void EsclDnssd::Publish()
{
    m_pPoll = avahi_threaded_poll_new();
    int nError = 0;
    // AVAHI_CLIENT_NO_FAIL lets the client be created without a running daemon; it waits in the
    // connecting state until a daemon appears. If the poll cannot be made, m_pClient stays null
    // and only the message below appears.
    if (m_pPoll)
        m_pClient = avahi_client_new(avahi_threaded_poll_get(m_pPoll), AVAHI_CLIENT_NO_FAIL,
                                     &EsclDnssd::OnClient, this, &nError);
    if (!m_pClient || avahi_threaded_poll_start(m_pPoll) < 0)
        std::fprintf(stderr, "kest-escl: DNS-SD is not available (%s); the scanners are not announced\n",
                     avahi_strerror(nError));
}

void EsclDnssd::OnClient(AvahiClient *pClient, AvahiClientState nState, void *pSelf)
{
    auto *pThis = static_cast<EsclDnssd *>(pSelf);
    switch (nState) {
    case AVAHI_CLIENT_S_RUNNING:
        pThis->Register(pClient);
        break;
    // Resetting empties the group, so the next RUNNING state makes Register add every record
    // again.
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        if (pThis->m_pGroup)
            avahi_entry_group_reset(pThis->m_pGroup);
        break;
    case AVAHI_CLIENT_CONNECTING:
        std::fprintf(stderr, "kest-escl: no Avahi daemon runs; the scanners are announced once one starts\n");
        break;
    case AVAHI_CLIENT_FAILURE:
        std::fprintf(stderr, "kest-escl: DNS-SD failed: %s\n", avahi_strerror(avahi_client_errno(pClient)));
        break;
    default:
        break;
    }
}

void EsclDnssd::OnGroup(AvahiEntryGroup *pGroup, AvahiEntryGroupState nState, void *pSelf)
{
    auto *pThis = static_cast<EsclDnssd *>(pSelf);
    // Every record is renamed, not just the one that collided, and each gets Avahi's next
    // alternative name.
    if (nState == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another host took a name: each record moves to its alternative.
        for (EsclDnssd::Record &record : pThis->m_records) {
            char *pszNew = avahi_alternative_service_name(record.strName.toUtf8().constData());
            record.strName = QString::fromUtf8(pszNew);
            avahi_free(pszNew);
        }
        // Register adds services only to an empty group, so the reset is needed before registering
        // again.
        avahi_entry_group_reset(pGroup);
        pThis->Register(avahi_entry_group_get_client(pGroup));
    } else if (nState == AVAHI_ENTRY_GROUP_FAILURE) {
        std::fprintf(stderr, "kest-escl: DNS-SD: %s\n",
                     avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(pGroup))));
    }
}

void EsclDnssd::Register(AvahiClient *pClient)
{
    // The group is created once per client and then reused after resets.
    if (!m_pGroup)
        m_pGroup = avahi_entry_group_new(pClient, &EsclDnssd::OnGroup, this);
    // A non-empty group is already registered, so a repeated RUNNING state does not add the
    // services twice.
    if (!m_pGroup || !avahi_entry_group_is_empty(m_pGroup))
        return;
    // if_nametoindex returns 0 when there is no "lo" interface; a loopback record then falls back
    // to every interface.
    const AvahiIfIndex nLoopback = static_cast<AvahiIfIndex>(if_nametoindex("lo"));
    for (const Record &record : m_records) {
        AvahiStringList *pTxt = nullptr;
        for (const QString &strItem : record.txt)
            pTxt = avahi_string_list_add(pTxt, strItem.toUtf8().constData());
        const int nError = avahi_entry_group_add_service_strlst(
            m_pGroup, record.bLoopback && nLoopback > 0 ? nLoopback : AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
            AvahiPublishFlags(0), record.strName.toUtf8().constData(), m_pszService, nullptr, nullptr,
            static_cast<uint16_t>(record.nPort), pTxt);
        avahi_string_list_free(pTxt);
        // A failed record is only logged; the others are still added and the group is committed.
        if (nError < 0)
            std::fprintf(stderr, "kest-escl: DNS-SD: cannot announce %s: %s\n", qPrintable(record.strName),
                         avahi_strerror(nError));
    }
    avahi_entry_group_commit(m_pGroup);
}
