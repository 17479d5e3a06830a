#include "dammy.h"

#include "printer_address.h"
#include "snmp_keepalive.h"
#include "usb.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

std::atomic<bool> g_dammy_end{false};
pthread_t dammy_thread = 0;

const char *const k_dammy_exit_completed = "Print job completed, send dammy thread exit.";
const char *const k_dammy_exit_unable = "Unable to send dammy cmd to device, send dammy thread exit.";

namespace {

constexpr unsigned short kSnmpPort = 161;
constexpr int kSendAttempts = 3;
constexpr size_t kIpSize = 63;
constexpr int kUsbRequest = 0x88;
constexpr int kUsbBufferSize = 255;
constexpr useconds_t kPollUs = 500 * 1000;
constexpr int kPollsPerRequest = 7; // 3.5 s between requests, the first after 3.0 s

void *run_usb_keepalive(const char *device_uri)
{
    libusb_device_handle *handle = open_usb_device(device_uri);
    if (!handle) {
        fprintf(stderr, "DEBUG: libusb device handle is null.\n");
        return const_cast<char *>(k_dammy_exit_unable);
    }
    usb_keepalive_loop(handle, send_request_to_usb_device);
    close_usb_device(handle);
    return const_cast<char *>(k_dammy_exit_completed);
}

void *dammy_thread_body(void *arg)
{
    const char *device_uri = static_cast<const char *>(arg);
    if (is_usb_device_uri(device_uri))
        return run_usb_keepalive(device_uri);

    char ip_addr[kIpSize];
    if (get_printer_ip_addr(device_uri, ip_addr, sizeof ip_addr) != 0 || !ip_addr[0])
        return const_cast<char *>(k_dammy_exit_unable);
    fprintf(stderr, "DEBUG: Current ip addr: %s\n", ip_addr);
    send_dammy_to_net_dev(ip_addr);
    return const_cast<char *>(k_dammy_exit_completed);
}

} // namespace

void usb_keepalive_loop(libusb_device_handle *handle, usb_request_fn send)
{
    unsigned char buffer[kUsbBufferSize];
    int counter = 1;
    for (;;) {
        if (g_dammy_end.load()) {
            send(handle, kUsbRequest, 1, buffer, sizeof buffer);
            return;
        }
        usleep(kPollUs);
        if (++counter == kPollsPerRequest) {
            send(handle, kUsbRequest, 0, buffer, sizeof buffer);
            counter = 0;
        }
    }
}

bool send_dammy_to_net_port(const char *ip_addr, unsigned short port)
{
    if (!ip_addr) {
        fprintf(stderr, "DEBUG: ip address is null\n");
        return false;
    }
    unsigned char message[128];
    size_t len = build_snmp_keepalive(KEST_SNMP_COMMUNITY, KEST_SNMP_ENTERPRISE, message,
                                      sizeof message);
    if (len == 0)
        return false;

    // Only a real unicast address of the device: an unparsable text must not
    // turn into the broadcast address.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(ip_addr, nullptr, &hints, &res) != 0 || !res) {
        fprintf(stderr, "DEBUG: Unable to resolve the device address %s.\n", ip_addr);
        return false;
    }
    sockaddr_in dest{};
    memcpy(&dest, res->ai_addr, sizeof dest);
    freeaddrinfo(res);
    dest.sin_port = htons(port);

    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        fprintf(stderr, "DEBUG: create socket fail\n");
        return false;
    }
    timeval timeout{2, 0};
    if (setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        fprintf(stderr, "DEBUG: setsockopt fail\n");
        close(fd);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        fprintf(stderr, "DEBUG: Bind failed with error %d.\n", errno);
        close(fd);
        return false;
    }
    bool sent = false;
    for (int attempt = 0; attempt < kSendAttempts && !sent; ++attempt) {
        if (sendto(fd, message, len, 0, reinterpret_cast<sockaddr *>(&dest), sizeof dest) > 0) {
            fprintf(stderr, "DEBUG: <SNMP> socket sendto success. (dest_addr=%s)\n", ip_addr);
            sent = true;
        } else {
            fprintf(stderr, "DEBUG: <SNMP> socket sendto error. (dest_addr=%s)\n", ip_addr);
        }
    }
    close(fd);
    return sent;
}

void send_dammy_to_net_dev(const char *ip_addr)
{
    send_dammy_to_net_port(ip_addr, kSnmpPort);
}

void start_send_dammy_thread(const char *device_uri)
{
    if (!device_uri || !device_uri[0]) {
        fprintf(stderr, "DEBUG: Input param is incorrect, unable to send dammy.\n");
        return;
    }
    fprintf(stderr, "DEBUG: Create a thread to send dammy.\n");
    g_dammy_end.store(false);
    // Signals are for the main thread, which waits for them: the thread (and
    // any thread libusb starts from it) blocks them all.
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    int rc = pthread_create(&dammy_thread, nullptr, dammy_thread_body,
                            const_cast<char *>(device_uri));
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (rc != 0) {
        dammy_thread = 0;
        fprintf(stderr, "DEBUG: Create send dammy thread failed with error %d.\n", rc);
        return;
    }
    fprintf(stderr, "DEBUG: Send dammy.\n");
}

void end_send_dammy_thread(void)
{
    g_dammy_end.store(true);
    if (dammy_thread == 0)
        return;
    void *exit_text = nullptr;
    int rc = pthread_join(dammy_thread, &exit_text);
    if (rc != 0) {
        usleep(600 * 1000);
        fprintf(stderr, "DEBUG: Pthread_join return error %d \n", rc);
    } else {
        fprintf(stderr, "DEBUG: Thread_status: %s\n",
                exit_text ? static_cast<const char *>(exit_text) : "");
    }
    dammy_thread = 0;
}
