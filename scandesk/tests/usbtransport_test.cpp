// The USB transport's two sides: libusb with no scanner attached, and the
// test socket to the simulator, whose transfers keep libusb's contract
// (transfer boundaries, short transfers, time-outs, a device that is gone,
// error codes the device chooses).
#include <QElapsedTimer>

#include <libusb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "scanner_sim.h"
#include "scanobj.h"
#include "sim_usb_connection.h"
#include "usbcontext.h"
#include "usbtransport.h"

namespace {
// Plays a fixed script: takes one OUT transfer, answers with two IN
// transfers, fails the next with an overflow, then waits for a last OUT
// transfer and vanishes.
class ScriptDevice : public SimFamily {
public:
    explicit ScriptDevice(std::vector<uint8_t> &received, std::atomic<uint8_t> &outEp)
        : m_received(received), m_outEp(outEp)
    {
    }
    void Serve(SimConnection &conn, const SimDevice &) override
    {
        auto &usb = dynamic_cast<SimUsbConnection &>(conn);
        uint8_t ep = 0;
        if (!usb.ReadTransfer(ep, m_received))
            return;
        m_outEp = ep;
        usb.WriteTransfer(0x81, "hello", 5);
        usb.WriteTransfer(0x82, std::vector<uint8_t>(10, 7));
        usb.FailNextTransfer(0x82, LIBUSB_ERROR_OVERFLOW);
        std::vector<uint8_t> last;
        usb.ReadTransfer(ep, last);
    }

private:
    std::vector<uint8_t> &m_received;
    std::atomic<uint8_t> &m_outEp;
};

// Sends a chunk, then empty transfers until the host goes.
class ShortDataDevice : public SimFamily {
public:
    void Serve(SimConnection &conn, const SimDevice &) override
    {
        auto &usb = dynamic_cast<SimUsbConnection &>(conn);
        usb.WriteTransfer(0x82, std::vector<uint8_t>(8, 1));
        for (int i = 0; i < 10000000 && usb.WriteTransfer(0x82, nullptr, 0); ++i) {
        }
    }
};

ScannerSimOptions UsbSimOptions()
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.bUsb = true;
    return options;
}
} // namespace

TEST(UsbTransportTest, NoScannerAttached)
{
    // libusb either finds no devices or cannot start here: both leave
    // discovery empty and opening null.
    unsigned char epIn = 0x82, epOut = 0x02;
    EXPECT_TRUE(FindUsbScanners().isEmpty());
    EXPECT_EQ(OpenLibUsbTransport(QStringLiteral("Kest MF-312"), epIn, epOut, true), nullptr);
    EXPECT_EQ(epIn, 0x82);
    EXPECT_EQ(epOut, 0x02);
    EXPECT_EQ(OpenSocketUsbTransport(QStringLiteral("127.0.0.1:1")), nullptr);
    EXPECT_EQ(OpenSocketUsbTransport(QStringLiteral("no-port")), nullptr);
}

TEST(UsbTransportTest, SocketKeepsTransfersAndStatuses)
{
    std::vector<uint8_t> received;
    std::atomic<uint8_t> outEp{0};
    ScannerSim sim(UsbSimOptions());
    sim.SetFamily([&] { return std::make_unique<ScriptDevice>(received, outEp); });
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    auto usb = OpenSocketUsbTransport(QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
    ASSERT_NE(usb, nullptr);

    unsigned char out[3] = {1, 2, 3};
    int nActual = 0;
    ASSERT_EQ(usb->BulkTransfer(0x01, out, 3, nActual, 1000), LIBUSB_SUCCESS);
    EXPECT_EQ(nActual, 3);

    unsigned char in[64] = {0};
    // Each endpoint has its own transfers; a long request ends short.
    ASSERT_EQ(usb->BulkTransfer(0x82, in, 4, nActual, 5000), LIBUSB_SUCCESS);
    EXPECT_EQ(nActual, 4);   // the transfer's start ...
    ASSERT_EQ(usb->BulkTransfer(0x82, in, 64, nActual, 5000), LIBUSB_SUCCESS);
    EXPECT_EQ(nActual, 6);   // ... and its rest, not the next transfer
    EXPECT_EQ(usb->BulkTransfer(0x82, in, 64, nActual, 5000), LIBUSB_ERROR_OVERFLOW);
    ASSERT_EQ(usb->BulkTransfer(0x81, in, 64, nActual, 5000), LIBUSB_SUCCESS);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(in), nActual), "hello");
    EXPECT_EQ(received, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(outEp, 0x01);

    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(usb->InterruptTransfer(0x83, in, 10, nActual, 200), LIBUSB_ERROR_TIMEOUT);
    EXPECT_GE(timer.elapsed(), 150);
    EXPECT_EQ(nActual, 0);

    // The device vanishes after the next OUT transfer.
    ASSERT_EQ(usb->BulkTransfer(0x02, out, 1, nActual, 1000), LIBUSB_SUCCESS);
    EXPECT_EQ(usb->BulkTransfer(0x82, in, 64, nActual, 5000), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(usb->BulkTransfer(0x02, out, 1, nActual, 1000), LIBUSB_ERROR_NO_DEVICE);
    EXPECT_EQ(nActual, 0);
}

TEST(UsbTransportTest, ChunkedReadEndsOnAnEmptyTransfer)
{
    // The K family's chunked read of 32 bytes in chunks of 8: after 8 bytes
    // the device sends only empty transfers, and the read ends.
    ScannerSim sim(UsbSimOptions());
    sim.SetFamily([] { return std::make_unique<ShortDataDevice>(); });
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    ScanObj scan;
    scan.bUsb = true;
    scan.hUsb = OpenSocketUsbTransport(QStringLiteral("127.0.0.1:%1").arg(sim.TcpPort()));
    ASSERT_NE(scan.hUsb, nullptr);
    QByteArray buf;
    int nActual = 0;
    EXPECT_EQ(scan.Read_K(buf, 32, nActual, 8), ScanStatus_Error_Communication);
}
