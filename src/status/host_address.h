/* The host's own wired address and hardware address, for the filter log. */
#ifndef KEST_HOST_ADDRESS_H
#define KEST_HOST_ADDRESS_H

#include <stdbool.h>
#include <stddef.h>

#define VELORA_HOST_IP_SIZE 32
#define VELORA_HOST_MAC_SIZE 13

#ifdef __cplusplus
extern "C" {
#endif

/* True when the interface is a wireless one. */
bool is_wlif(const char *ifname);

/* The IPv4 address and the hardware address ("aa:bb:...") of the first
 * wired interface that is up; "0.0.0.0" and an empty address without one. */
void get_host_ip_and_mac(char *ip, size_t ip_size, char *mac, size_t mac_size);

#ifdef __cplusplus
}
#endif

#endif
