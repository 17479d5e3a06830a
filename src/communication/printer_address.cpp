#include "printer_address.h"

#include "velora_common.h"

#include <arpa/inet.h>
#include <cups/http.h>
#include <dlfcn.h>
#include <netdb.h>
#include <stdio.h>
#include <string.h>

#include <string>

namespace {

constexpr size_t kUriPartSize = 1024;

// CUPS resolves DNS-SD service URIs only through this private function, so
// it is looked up at run time rather than linked.
using resolve_uri_fn = const char *(*)(const char *uri, char *resolved, size_t resolved_size,
                                       int options, int (*cb)(void *), void *context);

resolve_uri_fn find_resolver(void **lib)
{
    *lib = dlopen("libcups.so", RTLD_NOW);
    if (!*lib) {
        fprintf(stderr, "DEBUG: Failed to open libcups.so.\n");
        *lib = dlopen("libcups.so.2", RTLD_NOW);
        if (!*lib) {
            fprintf(stderr, "DEBUG: Failed to open libcups.so.2.\n");
            return nullptr;
        }
    }
    auto fn = reinterpret_cast<resolve_uri_fn>(dlsym(*lib, "_httpResolveURI"));
    if (!fn)
        fprintf(stderr, "DEBUG: Failed to get the resolve function.\n");
    return fn;
}

struct UriParts {
    char scheme[kUriPartSize];
    char user[kUriPartSize];
    char host[kUriPartSize];
    char resource[kUriPartSize];
    int port;
};

// Device URIs may carry options right after the port
// (socket://host:9100?snmp=false), which httpSeparateURI refuses when no
// path comes first. Only the host and port are wanted: the query is left out.
bool separate(const char *uri, UriParts *parts)
{
    const std::string without_query(uri, strcspn(uri, "?"));
    http_uri_status_t st =
        httpSeparateURI(HTTP_URI_CODING_ALL, without_query.c_str(), parts->scheme, sizeof parts->scheme,
                        parts->user, sizeof parts->user, parts->host, sizeof parts->host,
                        &parts->port, parts->resource, sizeof parts->resource);
    if (st < HTTP_URI_STATUS_OK) {
        fprintf(stderr, "DEBUG: httpSeparateURI failed with error %d\n", static_cast<int>(st));
        return false;
    }
    return true;
}

// The first IPv4 address of the host that fits; one address only, since the
// backend and the keep-alive message each need exactly one.
bool first_ipv4(const char *host, char *out, size_t size)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &res) != 0)
        return false;
    bool found = false;
    for (addrinfo *a = res; a && !found; a = a->ai_next) {
        char text[INET_ADDRSTRLEN];
        auto *sin = reinterpret_cast<sockaddr_in *>(a->ai_addr);
        if (inet_ntop(AF_INET, &sin->sin_addr, text, sizeof text) && strlen(text) < size) {
            memcpy(out, text, strlen(text) + 1);
            found = true;
        }
    }
    freeaddrinfo(res);
    return found;
}

int resolve_dnssd(const char *device_uri, char *ip_addr, size_t size)
{
    void *lib = nullptr;
    resolve_uri_fn resolve = find_resolver(&lib);
    int result = -1;
    char resolved[kUriPartSize] = "";
    if (resolve && resolve(device_uri, resolved, sizeof resolved, 0, nullptr, nullptr)) {
        char shown[kUriPartSize];
        fprintf(stderr, "DEBUG: Resolved URI: %s\n",
                velora_uri_for_log(resolved, shown, sizeof shown));
        UriParts parts{};
        if (separate(resolved, &parts) && first_ipv4(parts.host, ip_addr, size))
            result = 0;
    } else if (resolve) {
        fprintf(stderr, "DEBUG: Resolving URI failures.\n");
    }
    if (lib)
        dlclose(lib);
    return result;
}

} // namespace

bool is_usb_device_uri(const char *device_uri)
{
    return device_uri && strncmp(device_uri, "usb:", 4) == 0;
}

int get_printer_ip_addr(const char *device_uri, char *ip_addr, size_t size)
{
    if (!ip_addr || size == 0)
        return -1;
    memset(ip_addr, 0, size);
    if (!device_uri)
        return -1;
    if (is_usb_device_uri(device_uri))
        return 0;

    int result = -1;
    if (strstr(device_uri, "dnssd://")) {
        result = resolve_dnssd(device_uri, ip_addr, size);
    } else {
        UriParts parts{};
        if (separate(device_uri, &parts)) {
            char shown[kUriPartSize];
            fprintf(stderr, "DEBUG: host:%s.\nport:%d.\n",
                    kest_log_safe(parts.host, shown, sizeof shown), parts.port);
            // A cut host name would name another machine: refuse it instead.
            if (parts.host[0] && strlen(parts.host) < size) {
                memcpy(ip_addr, parts.host, strlen(parts.host) + 1);
                result = 0;
            }
        }
    }
    if (result != 0)
        memset(ip_addr, 0, size);
    return result;
}
