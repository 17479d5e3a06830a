#include "usb.h"

#include "velora_common.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

namespace {

constexpr size_t kUriCopySize = 1024;
constexpr int kStringSize = 128;
constexpr uint8_t kRequestType = 0xC1; // device to host, vendor, interface
constexpr unsigned kTimeoutMs = 2000;

bool read_string(libusb_device_handle *h, uint8_t index, unsigned char *out)
{
    int n = libusb_get_string_descriptor_ascii(h, index, out, kStringSize);
    if (n < 0) {
        fprintf(stderr, "DEBUG: libusb_get_string_descriptor_ascii failed with error %s.\n",
                libusb_error_name(n));
        return false;
    }
    out[n < kStringSize ? n : kStringSize - 1] = '\0';
    return true;
}

} // namespace

libusb_device_handle *open_usb_device(const char *device_uri)
{
    if (!device_uri)
        return nullptr;
    size_t len = strlen(device_uri);
    if (len > kUriCopySize - 1) {
        fprintf(stderr,
                "DEBUG: Length of temp buffer is too long to copy to dest buffer. %ld %ld\n",
                static_cast<long>(len), static_cast<long>(kUriCopySize));
        return nullptr;
    }
    char uri[kUriCopySize];
    memcpy(uri, device_uri, len + 1);

    char model[kUriCopySize] = "", serial[kUriCopySize] = "";
    int model_len = 0, serial_len = 0;
    if (!get_model_serial_from_device_uri(uri, model, sizeof model, &model_len, serial,
                                          sizeof serial, &serial_len)) {
        fprintf(stderr, "DEBUG: Can't get model and serial from device uri.\n");
        return nullptr;
    }
    if (model_len == 0 || serial_len == 0) {
        fprintf(stderr, "DEBUG: Model or serial is empty\n");
        return nullptr;
    }

    int rc = libusb_init(nullptr);
    if (rc < 0) {
        fprintf(stderr, "DEBUG: Unable to initialize libusb with error %d\n", rc);
        libusb_exit(nullptr);
        return nullptr;
    }
    libusb_device **list = nullptr;
    ssize_t count = libusb_get_device_list(nullptr, &list);
    if (count <= 0) {
        fprintf(stderr, "DEBUG: Failed to get device list.\n");
        if (list)
            libusb_free_device_list(list, 1);
        libusb_exit(nullptr);
        return nullptr;
    }

    libusb_device_handle *handle = nullptr;
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor desc{};
        rc = libusb_get_device_descriptor(list[i], &desc);
        if (rc < 0) {
            fprintf(stderr, "DEBUG: Failed to get device descriptor with error %d.\n", rc);
            continue;
        }
        if (handle) {
            libusb_close(handle);
            handle = nullptr;
        }
        rc = libusb_open(list[i], &handle);
        if (rc < 0) {
            fprintf(stderr, "DEBUG: USB device failed to open with error %s.\n",
                    libusb_error_name(rc));
            handle = nullptr;
            continue;
        }
        fprintf(stderr, "DEBUG: USB device opened successfully.\n");
        unsigned char product[kStringSize], dev_serial[kStringSize];
        if (!read_string(handle, desc.iProduct, product) ||
            !read_string(handle, desc.iSerialNumber, dev_serial))
            continue;
        fprintf(stderr, "DEBUG: Product: %s\n", product);
        fprintf(stderr, "DEBUG: Serial: %s\n", dev_serial);
        fprintf(stderr, "DEBUG: Device uri model and serial: '%s' '%s'\n", model, serial);
        if (strcasecmp(reinterpret_cast<char *>(product), model) == 0 &&
            strcasecmp(reinterpret_cast<char *>(dev_serial), serial) == 0) {
            fprintf(stderr, "DEBUG: Printer found.\n");
            libusb_free_device_list(list, 1);
            return handle;
        }
        fprintf(stderr, "DEBUG: Current USB device does not match device uri.\n");
    }
    if (handle)
        libusb_close(handle);
    libusb_free_device_list(list, 1);
    libusb_exit(nullptr);
    fprintf(stderr, "DEBUG: Printer not found.\n");
    return nullptr;
}

void close_usb_device(libusb_device_handle *handle)
{
    if (!handle) {
        fprintf(stderr, "DEBUG: libusb device handle is null, unable to exit.\n");
        return;
    }
    libusb_close(handle);
    libusb_exit(nullptr);
}

int send_request_to_usb_device(libusb_device_handle *handle, int request, int value,
                               unsigned char *buffer, int length)
{
    if (!handle)
        return 0;
    int rc = libusb_control_transfer(handle, kRequestType, static_cast<uint8_t>(request),
                                     static_cast<uint16_t>(value), 0, buffer,
                                     static_cast<uint16_t>(length), kTimeoutMs);
    fprintf(stderr, "DEBUG: ----get transfer bytes:%d\n", rc);
    return rc;
}
