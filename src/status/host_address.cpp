// The host's own wired address and hardware address, for the filter log.
#include "host_address.h"

#include "kest_text.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <strings.h>

// Wireless-extension "get name" request; <linux/wireless.h> clashes with
// <net/if.h>. Its reply fits in a struct ifreq.
#ifndef SIOCGIWNAME
#define SIOCGIWNAME 0x8B01
#endif

bool is_wlif(const char *ifname)
{
    if (!ifname || !*ifname)
        return false;
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return false;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    strncpy(req.ifr_name, ifname, IFNAMSIZ - 1);
    bool wireless = ioctl(fd, SIOCGIWNAME, &req) == 0;
    close(fd);
    return wireless;
}

static bool name_contains_nocase(const char *name, const char *word)
{
    size_t n = strlen(word);
    for (const char *p = name; *p; p++)
        if (strncasecmp(p, word, n) == 0)
            return true;
    return false;
}

void get_host_ip_and_mac(char *ip, size_t ip_size, char *mac, size_t mac_size)
{
    if (!ip || ip_size == 0)
        return;
    ip[0] = '\0';
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        fprintf(stderr, "GetHostIP:Create socket failed\n");
    } else {
        struct ifreq records[16];
        struct ifconf conf;
        memset(records, 0, sizeof records);
        conf.ifc_len = sizeof records;
        conf.ifc_req = records;
        if (ioctl(fd, SIOCGIFCONF, &conf) != 0) {
            fprintf(stderr, "GetHostIP:Get a list of interface addresses failed\n");
        } else {
            int count = conf.ifc_len / (int)sizeof(struct ifreq);
            for (int i = count - 1; i >= 0; i--) {
                struct ifreq req = records[i];
                if (!strcasecmp(req.ifr_name, "lo") || is_wlif(req.ifr_name) ||
                    name_contains_nocase(req.ifr_name, "vmnet"))
                    continue;
                if (ioctl(fd, SIOCGIFFLAGS, &req) != 0 || req.ifr_flags == 0)
                    continue;
                if (ioctl(fd, SIOCGIFADDR, &req) != 0)
                    continue;
                char text[INET_ADDRSTRLEN];
                const struct sockaddr_in *sin = reinterpret_cast<const struct sockaddr_in *>(&req.ifr_addr);
                if (!inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text))
                    continue;
                kest_copy_text(ip, ip_size, text);
                if (!mac || mac_size == 0)
                    break;
                if (ioctl(fd, SIOCGIFHWADDR, &req) != 0) {
                    fprintf(stderr, "ioctl SIOCGIFHWADDR error!\n");
                    continue;
                }
                const unsigned char *hw = reinterpret_cast<const unsigned char *>(req.ifr_hwaddr.sa_data);
                // A hardware address is usable unless it is all zeros; single
                // zero bytes are common in real addresses.
                bool all_zero = true;
                for (int b = 0; b < 6; b++)
                    all_zero = all_zero && hw[b] == 0;
                if (!all_zero) {
                    char hex[VELORA_HOST_MAC_SIZE];
                    snprintf(hex, sizeof hex, "%02x%02x%02x%02x%02x%02x", hw[0], hw[1], hw[2], hw[3], hw[4], hw[5]);
                    kest_copy_text(mac, mac_size, hex);
                }
                break;
            }
        }
        close(fd);
    }
    if (!ip[0])
        kest_copy_text(ip, ip_size, "0.0.0.0");
}
