// The USB transport's two sides: libusb with no scanner attached, and the
// test socket to the simulator, whose transfers keep libusb's contract
// (transfer boundaries, short transfers, time-outs, a device that is gone,
// error codes the device chooses).
#include <QElapsedTimer>
#include <QThread>

#include <libusb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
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

// A device on a clock: its first nSilentMs it sends nothing (transfers time
// out, each after the time it was given or the rest of the silence), then
// every transfer takes nPaceMs and delivers at most nBytesPerTransfer.
class PacedDevice : public UsbTransport {
public:
    PacedDevice(int nSilentMs, int nPaceMs, int nBytesPerTransfer)
        : m_nSilentMs(nSilentMs), m_nPaceMs(nPaceMs), m_nBytes(nBytesPerTransfer)
    {
        m_clock.start();
    }
    int BulkTransfer(unsigned char ep, unsigned char *pData, int nLen, int &nActual, unsigned int nTimeoutMs) override
    {
        nActual = 0;
        if (!(ep & 0x80)) {
            nActual = nLen;
            return LIBUSB_SUCCESS;
        }
        const qint64 nQuietMs = m_nSilentMs - m_clock.elapsed();
        if (nQuietMs > 0) {
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(nQuietMs, nTimeoutMs)));
            if (nQuietMs > nTimeoutMs)
                return LIBUSB_ERROR_TIMEOUT;
        }
        QThread::msleep(static_cast<unsigned long>(m_nPaceMs));
        nActual = std::min(nLen, m_nBytes);
        std::fill(pData, pData + nActual, 0x5a);
        return LIBUSB_SUCCESS;
    }
    int InterruptTransfer(unsigned char, unsigned char *, int, int &nActual, unsigned int) override
    {
        nActual = 0;
        return LIBUSB_ERROR_TIMEOUT;
    }
    int ResetDevice() override { return LIBUSB_SUCCESS; }
    QString ProductName() override { return {}; }

private:
    QElapsedTimer m_clock;
    int m_nSilentMs, m_nPaceMs, m_nBytes;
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

// A read has one deadline, the family's time-out (shortened here to 600 ms)
// and time for its size: bytes that trickle do not keep it going, a device
// that is merely slow to start or steady is read whole, and in manual duplex
// the deadline starts with the first byte, after the user turned the stack.
TEST(UsbTransportTest, ReadEndsAtItsDeadlineWhateverTrickles)
{
    struct Case {
        const char *pszName;
        int nFamily;          // 1 M, 11 jotta
        bool bManualDuplex;
        int nSilentMs, nPaceMs, nBytesPerTransfer;
        int nStatus;
        qint64 nWithinMs;     // a generous bound of the read's time
    };
    const Case cases[] = {
        {"M trickles a byte a transfer", 1, false, 0, 10, 1, ScanStatus_Error_Interrupt, 10000},
        {"jotta trickles a byte a transfer", 11, false, 0, 10, 1, ScanStatus_Error_Interrupt, 10000},
        {"M silent past the deadline", 1, false, 2000, 0, 8192, ScanStatus_Error_Interrupt, 10000},
        {"M steady", 1, false, 0, 10, 4096, ScanStatus_OK, 10000},
        {"jotta slow to start, then steady", 11, false, 200, 10, 4096, ScanStatus_OK, 10000},
        {"M manual duplex: the user takes long to turn the stack", 1, true, 2000, 10, 4096, ScanStatus_OK, 12000},
        {"jotta manual duplex: then it trickles", 11, true, 1000, 10, 1, ScanStatus_Error_Interrupt, 12000},
    };
    qputenv("KEST_SCAN_READ_TIMEOUT_MS", "600");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pszName);
        ScanObj scan;
        scan.bUsb = true;
        scan.nFamily = static_cast<unsigned char>(c.nFamily);
        scan.bManualDuplex = c.bManualDuplex;
        scan.hUsb = std::make_unique<PacedDevice>(c.nSilentMs, c.nPaceMs, c.nBytesPerTransfer);
        QElapsedTimer clock;
        clock.start();
        QByteArray buf;
        EXPECT_EQ(scan.Read(buf, 8192), c.nStatus);
        EXPECT_LT(clock.elapsed(), c.nWithinMs);
        if (c.nStatus == ScanStatus_OK) {
            EXPECT_EQ(buf, QByteArray(8192, 0x5a));
        }
    }
    qunsetenv("KEST_SCAN_READ_TIMEOUT_MS");
}

// While the user turns the stack the device says nothing for as long as that
// takes; a stop pressed then ends the read at once, not after a transfer's
// whole wait.
TEST(UsbTransportTest, AStopDuringTheTurnOverEndsTheReadAtOnce)
{
    ScanObj scan;
    scan.bUsb = true;
    scan.nFamily = 1;
    scan.bManualDuplex = true;
    scan.hUsb = std::make_unique<PacedDevice>(600000, 0, 4096);
    std::thread stop([&scan] {
        QThread::msleep(300);
        scan.bCancel = true;
    });
    QElapsedTimer clock;
    clock.start();
    QByteArray buf;
    EXPECT_EQ(scan.Read(buf, 8192), ScanStatus_Error_Cancel);
    EXPECT_LT(clock.elapsed(), 10000);
    stop.join();
}
