#include "printer_address.h"
#include "usb.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct AddressCase {
    const char *uri;
    int result;
    const char *host;
};

TEST(PrinterAddress, HostOfEachKindOfUri)
{
    const std::string long_host(70, 'h');
    const std::string long_uri = "socket://" + long_host + ":9100";
    const AddressCase cases[] = {
        {"socket://192.0.2.7:9100", 0, "192.0.2.7"},
        {"ipp://printer.example:631/ipp/print", 0, "printer.example"},
        {"lpd://192.0.2.8/queue", 0, "192.0.2.8"},
        {"usb://Kest/KP%20200?serial=AB12", 0, ""},
        // A network URI that only mentions usb is still a network device.
        {"socket://192.0.2.9:9100/usb:", 0, "192.0.2.9"},
        // Options after the port, as CUPS allows them in device URIs.
        {"socket://192.0.2.7:9100?snmp=false", 0, "192.0.2.7"},
        {"socket://192.0.2.7:9100?waiteof=false&snmp=false", 0, "192.0.2.7"},
        {"socket://[2001:db8::7]:9100?snmp=false", 0, "2001:db8::7"},
        {"socket://192.0.2.7?snmp=false", 0, "192.0.2.7"},
        {"socket://192.0.2.7:9100/?snmp=false", 0, "192.0.2.7"},
        {"not a uri", -1, ""},
        {"socket://", -1, ""},
        // A host name that does not fit is refused, not cut into another name.
        {long_uri.c_str(), -1, ""},
    };
    for (const auto &c : cases) {
        char buf[63];
        memset(buf, 'x', sizeof buf);
        testing::internal::CaptureStderr();
        EXPECT_EQ(get_printer_ip_addr(c.uri, buf, sizeof buf), c.result) << c.uri;
        testing::internal::GetCapturedStderr();
        EXPECT_STREQ(buf, c.host) << c.uri;
    }
}

TEST(PrinterAddress, CredentialsOfTheUriStayOutOfTheLog)
{
    char buf[63];
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_printer_ip_addr("ipp://joe:s3cret@192.0.2.10/ipp", buf, sizeof buf), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buf, "192.0.2.10");
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_NE(log.find("DEBUG: host:192.0.2.10.\nport:"), std::string::npos) << log;
}

TEST(PrinterAddress, UnresolvableServiceGivesNothing)
{
    char buf[63];
    testing::internal::CaptureStderr();
    EXPECT_EQ(get_printer_ip_addr("dnssd://No%20Such%20Printer._pdl-datastream._tcp.local./"
                                  "?uuid=00000000-0000-0000-0000-000000000000",
                                  buf, sizeof buf),
              -1);
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buf, "");
}

struct UsbCase {
    std::string uri;
    const char *message;
};

TEST(UsbDevice, UriThatNamesNoDeviceOpensNothing)
{
    const UsbCase cases[] = {
        {"usb://Kest/KP200", "DEBUG: Can't get model and serial from device uri.\n"},
        {"usb://Kest/" + std::string(1100, 'M') + "?serial=1",
         "DEBUG: Length of temp buffer is too long to copy to dest buffer."},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(open_usb_device(c.uri.c_str()), nullptr);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
    }
    // A well-formed URI of a printer that is not attached: no handle, no crash.
    testing::internal::CaptureStderr();
    EXPECT_EQ(open_usb_device("usb://Kest/KP200?serial=NOTHERE01"), nullptr);
    testing::internal::GetCapturedStderr();
}

TEST(UsbDevice, NullHandleSendsNothing)
{
    unsigned char buf[255];
    EXPECT_EQ(send_request_to_usb_device(nullptr, 0x88, 0, buf, sizeof buf), 0);
    testing::internal::CaptureStderr();
    close_usb_device(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DEBUG: libusb device handle is null, unable to exit.\n");
}

} // namespace
