/* The SNMPv1 SetRequest that tells a network device a job is on its way. */
#ifndef VELORA_SNMP_KEEPALIVE_H
#define VELORA_SNMP_KEEPALIVE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Builds the message (BER) for the given community and the device maker's
 * private-enterprise number: SetRequest of 1.3.6.1.4.1.<enterprise>.1.1.4.13
 * to the INTEGER 1. Returns its length, or 0 when it does not fit `size`,
 * the community is longer than 64 bytes, or the enterprise number does not
 * take exactly three BER bytes (16384 to 2097151). */
size_t build_snmp_keepalive(const char *community, unsigned long enterprise, unsigned char *out,
                            size_t size);

#ifdef __cplusplus
}
#endif

#endif
