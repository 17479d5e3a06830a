#include "snmp_keepalive.h"

#include <string.h>

namespace {

constexpr size_t kMaxCommunity = 64; // keeps every BER length in one byte
constexpr unsigned long kMinEnterprise = 1UL << 14;
constexpr unsigned long kMaxEnterprise = (1UL << 21) - 1;

} // namespace

size_t build_snmp_keepalive(const char *community, unsigned long enterprise, unsigned char *out,
                            size_t size)
{
    if (!community || !out)
        return 0;
    size_t clen = strlen(community);
    if (clen > kMaxCommunity || enterprise < kMinEnterprise || enterprise > kMaxEnterprise)
        return 0;

    const unsigned char oid[12] = {
        0x2B, 0x06, 0x01, 0x04, 0x01, // 1.3.6.1.4.1
        static_cast<unsigned char>(0x80 | ((enterprise >> 14) & 0x7F)),
        static_cast<unsigned char>(0x80 | ((enterprise >> 7) & 0x7F)),
        static_cast<unsigned char>(enterprise & 0x7F),
        0x01, 0x01, 0x04, 0x0D, // 1.1.4.13
    };
    const unsigned char varbinds[] = {
        0x30, 0x13,                   // variable bindings
        0x30, 0x11,                   // one binding
        0x06, sizeof oid,             // name follows
    };
    const unsigned char value[] = {0x02, 0x01, 0x01};       // INTEGER 1
    const unsigned char pdu_head[] = {0x02, 0x01, 0x00,     // request id
                                      0x02, 0x01, 0x00,     // error status
                                      0x02, 0x01, 0x00};    // error index
    const size_t pdu_len = sizeof pdu_head + sizeof varbinds + sizeof oid + sizeof value;
    const size_t msg_len = 3 + 2 + clen + 2 + pdu_len;
    if (2 + msg_len > size)
        return 0;

    size_t n = 0;
    auto put = [&](const unsigned char *bytes, size_t len) {
        memcpy(out + n, bytes, len);
        n += len;
    };
    const unsigned char head[] = {0x30, static_cast<unsigned char>(msg_len),
                                  0x02, 0x01, 0x00, // version: SNMPv1
                                  0x04, static_cast<unsigned char>(clen)};
    const unsigned char pdu[] = {0xA3, static_cast<unsigned char>(pdu_len)}; // SetRequest-PDU
    put(head, sizeof head);
    put(reinterpret_cast<const unsigned char *>(community), clen);
    put(pdu, sizeof pdu);
    put(pdu_head, sizeof pdu_head);
    put(varbinds, sizeof varbinds);
    put(oid, sizeof oid);
    put(value, sizeof value);
    return n;
}
