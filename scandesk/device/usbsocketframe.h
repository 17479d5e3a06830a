// Framing of USB transfers on the test socket between the USB transport and
// the scanner simulator. Every transfer travels as one frame so that its
// boundary survives (a short transfer ends a device reply):
//   byte 0     kind (below)
//   byte 1     endpoint address (bit 7 set: device to host)
//   bytes 2-5  payload length, big-endian (for kUsbFrameError: the libusb
//              error code, as a signed 32-bit value, and no payload)
//   payload
// Shared by the host side (scandesk) and the device side (kest-scansim).
#pragma once

#include <cstdint>

enum : uint8_t {
    kUsbFrameBulk = 2,        // one bulk transfer (LIBUSB_TRANSFER_TYPE_BULK)
    kUsbFrameInterrupt = 3,   // one interrupt transfer (LIBUSB_TRANSFER_TYPE_INTERRUPT)
    kUsbFrameReset = 0x10,    // host: the device is reset
    kUsbFrameError = 0x11,    // device: the next IN transfer on the endpoint fails with this code
    kUsbFrameDescribe = 0x12, // host: which device is this; the device answers with its product
                              // string as the payload, on endpoint kUsbDescribeEp
};

constexpr uint8_t kUsbDescribeEp = 0x80;

constexpr int kUsbFrameHeaderBytes = 6;
// Largest payload either side accepts; a longer frame means a broken peer.
constexpr uint32_t kUsbFrameMaxPayload = 64u << 20;
