/*
 * Tests the SNMP keep-alive message builder byte by byte, then the dammy sender that uses it. A
 * loopback UDP Listener stands in for the device and receives what send_dammy_to_net_port and the
 * dammy thread send. Each received message is compared with build() of the same community and
 * enterprise. Stderr is captured around each call so its DEBUG lines can be checked. The USB loop
 * runs on its own thread with a recording callback that fills g_usb_values, and the test stops it
 * by setting g_dammy_end and joining.
 */
#include "dammy.h"
#include "snmp_keepalive.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A refused message comes back as an empty vector, since the builder then returns 0. The 128-byte
// buffer holds the longest accepted message: a 64-byte community gives 39 + 64 = 103 bytes.
Bytes build(const char *community, unsigned long enterprise)
{
    unsigned char buf[128];
    size_t n = build_snmp_keepalive(community, enterprise, buf, sizeof buf);
    return Bytes(buf, buf + n);
}

TEST(SnmpKeepalive, DefaultMessageHasTheFixedLayout)
{
    // 32473 = 1 * 128^2 + 125 * 128 + 89: BER bytes 81 FD 59.
    const Bytes expected = {0x30, 0x2B, 0x02, 0x01, 0x00, 0x04, 0x06, 'z',  'o',  'z',  'o',  'z',
                            'i',  0xA3, 0x1E, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00,
                            0x30, 0x13, 0x30, 0x11, 0x06, 0x0C, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x81,
                            0xFD, 0x59, 0x01, 0x01, 0x04, 0x0D, 0x02, 0x01, 0x01};
    EXPECT_EQ(build("zozozi", 32473), expected);
}

TEST(SnmpKeepalive, LengthsFollowTheCommunitySetting)
{
    // The empty community gives the 39 fixed bytes alone.
    for (const char *community : {"", "public", "a-much-longer-community-word"}) {
        Bytes m = build(community, 20000);
        size_t clen = strlen(community);
        // Only the community varies in size: "public" (6 bytes) gives 45 bytes, the same length as
        // the "zozozi" message above.
        ASSERT_EQ(m.size(), 39 + clen) << community;
        // The second byte counts everything after the first two: 45 - 2 = 43, which is 0x2B in the
        // fixed layout.
        EXPECT_EQ(m[1], m.size() - 2);
        EXPECT_EQ(m[6], clen);
        EXPECT_EQ(std::string(m.begin() + 7, m.begin() + 7 + clen), community);
        EXPECT_EQ(m[7 + clen], 0xA3);
        // The byte after 0xA3 counts what follows it: for "public", 45 - 9 - 6 = 30, which is 0x1E
        // in the fixed layout.
        EXPECT_EQ(m[8 + clen], m.size() - 9 - clen);
    }
}

TEST(SnmpKeepalive, RefusesWhatCannotKeepTheLayout)
{
    EXPECT_TRUE(build("zozozi", 16383).empty());  // two BER bytes
    EXPECT_TRUE(build("zozozi", 2097152).empty()); // four BER bytes
    // 65 bytes is one over the 64-byte community limit.
    EXPECT_TRUE(build(std::string(65, 'c').c_str(), 32473).empty());
    // 44 bytes is one short of the 39 + 6 = 45 that "zozozi" needs.
    unsigned char small[44];
    EXPECT_EQ(build_snmp_keepalive("zozozi", 32473, small, sizeof small), 0u);
}

// A UDP socket on loopback standing in for the device.
struct Listener {
    int fd = -1;
    unsigned short port = 0;

    // Port 0 lets the kernel choose, and getsockname then reads the chosen port back. When bind
    // fails, fd is left at -1, and the tests check for that before using the socket.
    explicit Listener(unsigned short wanted)
    {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(wanted);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(fd);
            fd = -1;
            return;
        }
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // The 5-second receive timeout makes receive() return an empty vector instead of blocking
        // forever when nothing arrives.
        timeval tv{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    }
    ~Listener()
    {
        if (fd >= 0)
            close(fd);
    }
    Bytes receive()
    {
        unsigned char buf[512];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // A timeout or error (n <= 0) gives an empty vector, which fails the comparison with the
        // expected message.
        return n > 0 ? Bytes(buf, buf + n) : Bytes();
    }
};

TEST(SendDammy, DeviceReceivesTheMessage)
{
    Listener device(0);
    ASSERT_GE(device.fd, 0);
    // Stderr is captured so the DEBUG line of a successful sendto can be found in the log.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(send_dammy_to_net_port("127.0.0.1", device.port));
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(device.receive(), build(KEST_SNMP_COMMUNITY, KEST_SNMP_ENTERPRISE));
    EXPECT_NE(log.find("DEBUG: <SNMP> socket sendto success. (dest_addr=127.0.0.1)"),
              std::string::npos);
}

TEST(SendDammy, AddressThatDoesNotParseSendsNothing)
{
    for (const char *bad : {"", "255.255.255.255.1", "no such host!", "192.0.2.1192.0.2.2"}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(send_dammy_to_net_port(bad, 9)) << bad;
        // The captured log of a rejected address is discarded; only the false result is checked.
        testing::internal::GetCapturedStderr();
    }
    testing::internal::CaptureStderr();
    send_dammy_to_net_dev(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "DEBUG: ip address is null\n");
}

// end_send_dammy_thread is called right after start, and the function returns everything both
// calls wrote to stderr.
std::string run_thread(const char *uri)
{
    testing::internal::CaptureStderr();
    start_send_dammy_thread(uri);
    end_send_dammy_thread();
    return testing::internal::GetCapturedStderr();
}

TEST(DammyThread, NetworkDeviceGetsOneMessageOnPort161)
{
    // Binding a port below 1024 needs privileges, so without them the test is skipped.
    Listener device(161);
    if (device.fd < 0)
        GTEST_SKIP() << "port 161 needs root";
    // With or without the options CUPS allows after the port.
    for (const char *uri : {"socket://127.0.0.1:9100", "socket://127.0.0.1:9100?snmp=false"}) {
        SCOPED_TRACE(uri);
        std::string log = run_thread(uri);
        EXPECT_EQ(device.receive(), build(KEST_SNMP_COMMUNITY, KEST_SNMP_ENTERPRISE));
        EXPECT_NE(log.find("DEBUG: Current ip addr: 127.0.0.1\n"), std::string::npos) << log;
        EXPECT_NE(log.find(std::string("DEBUG: Thread_status: ") + k_dammy_exit_completed),
                  std::string::npos)
            << log;
    }
}

TEST(DammyThread, DeviceThatCannotBeReachedEndsTheThreadAtOnce)
{
    const char *uris[] = {"socket://", "usb://Kest/KP200"};
    for (const char *uri : uris) {
        std::string log = run_thread(uri);
        EXPECT_NE(log.find(std::string("DEBUG: Thread_status: ") + k_dammy_exit_unable),
                  std::string::npos)
            << log;
    }
    // The usb URI is run a second time to look for the model-and-serial message in its log.
    EXPECT_NE(run_thread("usb://Kest/KP200").find("Can't get model and serial"),
              std::string::npos);
}

// Filled by record_request; its address also serves as the opaque handle passed to the loop.
std::vector<int> g_usb_values;

// Checks the request and length of each call, records the value, and returns length.
int record_request(libusb_device_handle *, int request, int value, unsigned char *, int length)
{
    EXPECT_EQ(request, 0x88);
    EXPECT_EQ(length, 255);
    g_usb_values.push_back(value);
    return length;
}

TEST(DammyThread, UsbRequestsWhileTheJobRunsAndOneAtItsEnd)
{
    // The loop only hands the handle on; the requests are recorded here.
    auto *handle = reinterpret_cast<libusb_device_handle *>(&g_usb_values);
    // job_ms is how long g_dammy_end stays false, and values is the expected sequence of value
    // arguments.
    struct Case {
        int job_ms;
        std::vector<int> values;
    } cases[] = {
        {100, {1}},     // a job that ends within 3 s: only the closing request
        {3250, {0, 1}}, // the first request after 3.0 s, the next not before 3.5 s
    };
    for (const auto &c : cases) {
        g_usb_values.clear();
        // Cleared before each start; otherwise the loop from the previous case would see the end
        // flag at once.
        g_dammy_end = false;
        std::thread loop(usb_keepalive_loop, handle, record_request);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.job_ms));
        g_dammy_end = true;
        // The join returns only after the loop has seen g_dammy_end and made its closing request.
        loop.join();
        EXPECT_EQ(g_usb_values, c.values) << c.job_ms << " ms";
    }
}

TEST(DammyThread, StartWithoutUriAndEndWithoutThread)
{
    EXPECT_EQ(run_thread(""), "DEBUG: Input param is incorrect, unable to send dammy.\n");
    // Cleared first, so the check below shows that end_send_dammy_thread sets the flag even when
    // no thread was started.
    g_dammy_end = false;
    testing::internal::CaptureStderr();
    end_send_dammy_thread();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(g_dammy_end.load());
    EXPECT_EQ(dammy_thread, 0u);
}

} // namespace
