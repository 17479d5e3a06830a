/*
 * Recognises the two discovery queries by a few header bytes plus a service name found anywhere in
 * the packet. Replies are built by appending big-endian fields. The SLP reply echoes the request's
 * transaction id and patches its total length into the header once the body is complete. The mDNS
 * reply is one fixed TXT answer whose entries carry the model name.
 */
#include "sim_discovery.h"

#include <algorithm>
#include <cstring>

namespace {
// Big-endian, the byte order both protocols use on the wire.
void Put16(SimBytes &out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

void Put24(SimBytes &out, unsigned v)
{
    out.push_back(static_cast<uint8_t>(v >> 16));
    Put16(out, v & 0xffff);
}

void PutText(SimBytes &out, const std::string &text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// A plain byte search with no parsing, so the name matches anywhere in the packet.
bool Contains(const SimBytes &bytes, const char *pszText)
{
    const size_t n = std::strlen(pszText);
    return std::search(bytes.begin(), bytes.end(), pszText, pszText + n) != bytes.end();
}
} // namespace

bool IsSlpAttrRequest(const SimBytes &request)
{
    // Requires at least 16 bytes, version 2 and function 6. This also ensures that bytes 10 and
    // 11, which BuildSlpAttrReply copies, exist when it is called after this check.
    return request.size() >= 16 && request[0] == 2 && request[1] == 6 &&
           Contains(request, "service:printer:raw-tcp");
}

SimBytes BuildSlpAttrReply(const SimBytes &request, const std::string &strModel)
{
    const std::string strAttrs = "(x-device-id=MFG:Kest;CMD:PCLXL,PWGRaster;CLS:PRINTER;MDL:" + strModel +
                                 ";DES:" + strModel + ";)";
    SimBytes reply;
    reply.push_back(2);                  // version
    reply.push_back(7);                  // attribute reply
    Put24(reply, 0);                     // length, set below
    Put16(reply, 0);                     // flags
    Put24(reply, 0);                     // next extension offset
    reply.push_back(request[10]);        // transaction id of the request
    reply.push_back(request[11]);
    // Length-prefixed language tag: 2, then the two characters.
    Put16(reply, 2);
    PutText(reply, "en");
    Put16(reply, 0);                     // error code
    Put16(reply, static_cast<unsigned>(strAttrs.size()));
    PutText(reply, strAttrs);
    Put16(reply, 0);                     // no authentication blocks
    // The length covers the whole reply, header included, and is written as 24 bits into bytes 2
    // to 4.
    reply[2] = static_cast<uint8_t>(reply.size() >> 16);
    reply[3] = static_cast<uint8_t>(reply.size() >> 8);
    reply[4] = static_cast<uint8_t>(reply.size());
    return reply;
}

bool IsMdnsScanQuery(const SimBytes &query)
{
    // A query (response bit clear) with at least one question.
    return query.size() >= 12 && (query[2] & 0x80) == 0 && (query[4] || query[5]) &&
           (Contains(query, "_network-scan") || Contains(query, "_host-config"));
}

SimBytes BuildMdnsReply(const std::string &strModel)
{
    SimBytes reply;
    Put16(reply, 0);                     // id
    Put16(reply, 0x8400);                // authoritative response
    Put16(reply, 0);
    Put16(reply, 1);                     // one answer
    Put16(reply, 0);
    Put16(reply, 0);
    // The owner name is written as length-prefixed labels without compression, ended by the zero
    // byte below.
    for (const char *pszLabel : {"KestScan", "_network-scan", "_tcp", "local"}) {
        reply.push_back(static_cast<uint8_t>(std::strlen(pszLabel)));
        PutText(reply, pszLabel);
    }
    reply.push_back(0);
    Put16(reply, 16);                    // TXT
    Put16(reply, 0x8001);                // IN, cache flush
    Put16(reply, 0);                     // TTL 120 s
    Put16(reply, 120);
    SimBytes txt;
    // Each TXT entry is one length byte followed by its text; the RDLENGTH written next is the sum
    // of these.
    for (const std::string &strEntry : {std::string("txtvers=1"), "ty=" + strModel, "usb_MDL=" + strModel}) {
        txt.push_back(static_cast<uint8_t>(strEntry.size()));
        PutText(txt, strEntry);
    }
    Put16(reply, static_cast<unsigned>(txt.size()));
    reply.insert(reply.end(), txt.begin(), txt.end());
    return reply;
}
