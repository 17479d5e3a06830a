// The discovery queries as sent, and the replies as read, against the
// simulator's own encoding of a device's answers.
#include <gtest/gtest.h>

#include "netdiscovery.h"
#include "sim_discovery.h"

namespace {
QByteArray ToQt(const SimBytes &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<int>(bytes.size()));
}
SimBytes ToSim(const QByteArray &bytes)
{
    return SimBytes(bytes.begin(), bytes.end());
}
// A reply whose text at the fixed offset is `text`.
QByteArray ReplyWithText(const QByteArray &text)
{
    return QByteArray(70, '\x01') + text;
}
} // namespace

TEST(Discovery, QueriesAreWellFormed)
{
    const QByteArray slp = BuildSlpAttrRequest();
    ASSERT_EQ(slp.size(), 56);
    EXPECT_EQ(slp.left(5), QByteArray("\x02\x06\x00\x00\x38", 5));
    EXPECT_EQ(slp.mid(10, 2), QByteArray("\x31\xcc"));
    EXPECT_EQ(slp.mid(20, 23), QByteArray("service:printer:raw-tcp"));
    EXPECT_EQ(slp.mid(45, 7), QByteArray("DEFAULT"));
    EXPECT_TRUE(IsSlpAttrRequest(ToSim(slp)));

    const QByteArray mdns = BuildMdnsQuery();
    ASSERT_EQ(mdns.size(), 71);
    EXPECT_EQ(mdns.left(6), QByteArray("\0\0\0\0\0\x02", 6));
    EXPECT_EQ(mdns.mid(12, 25), QByteArray("\x0c_host-config\x04_udp\x05local\0", 25));
    EXPECT_EQ(mdns.right(4), QByteArray("\0\x21\0\x01", 4));
    EXPECT_TRUE(IsMdnsScanQuery(ToSim(mdns)));
}

TEST(Discovery, ModelTakenFromReplies)
{
    const struct {
        QByteArray datagram;
        const char *pszModel;
    } cases[] = {
        {ToQt(BuildSlpAttrReply(ToSim(BuildSlpAttrRequest()), "Kest MF-312")), "Kest MF-312"},
        {ToQt(BuildMdnsReply("Kest LX-420")), "Kest LX-420"},
        // "MDL:" without a following ";" falls back to the table's names
        {ReplyWithText("MDL:Kest MF-925 Series"), "Kest MF-925"},
        {ReplyWithText("MDL:Other 1;"), "Other 1"},             // the table check comes later
        {ReplyWithText("no model here"), ""},
        {ReplyWithText(QByteArray("xx\0Kest MF-925", 13)), ""},   // the text ends at NUL
        {QByteArray(70, 'x'), ""},                              // too short
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseDiscoveryReply(c.datagram), QString::fromUtf8(c.pszModel)) << c.datagram.toHex().constData();
}
