// Device URI, IEEE 1284 device id over the CUPS side channel, URL decoding
// and the model and serial inside a USB device URI.
#include "velora_common.h"

#include <cups/sidechannel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

const char *get_device_uri(void)
{
    const char *uri = getenv("DEVICE_URI");
    if (!uri)
        fprintf(stderr, "ERROR: device uri does not exist in the environment variable.\n");
    return uri;
}

// The side channel is a socket that CUPS hands the filter as descriptor 4.
// Outside CUPS that descriptor may be any file of the process (or none), so
// no request is written unless it is a socket.
static bool side_channel_present(void)
{
    struct stat st;
    return fstat(CUPS_SC_FD, &st) == 0 && S_ISSOCK(st.st_mode);
}

// CUPS' socket backend first asks the device for its id over SNMP and waits
// up to a second for that answer before it answers us; on a busy machine
// that takes longer still. A short wait lost every such answer.
constexpr double kDeviceIdSeconds = 5.0;

int query_1284_device_id(char *buf, int *len, bool wait)
{
    if (!buf || !len || *len <= 0) {
        fprintf(stderr, "DEBUG: Failed to get 1284 information.\n");
        return -1;
    }
    int size = *len;
    cups_sc_status_t status = CUPS_SC_STATUS_IO_ERROR;
    if (side_channel_present())
        status = cupsSideChannelDoRequest(CUPS_SC_CMD_GET_DEVICE_ID, buf, len,
                                          wait ? 10800.0 : kDeviceIdSeconds);
    else
        *len = 0;
    if (status == CUPS_SC_STATUS_OK && *len > 0 && *len <= size) {
        buf[*len] = '\0';
        return 0;
    }
    buf[0] = '\0';
    *len = 0;
    // The id is asked for, never needed: the product is then taken from the
    // PPD, and a job that cannot do without it fails with its own error.
    fprintf(stderr, "DEBUG: Failed to get 1284 information.\n");
    if (status == CUPS_SC_STATUS_IO_ERROR)
        fprintf(stderr, "DEBUG: CUPS_SC_STATUS_IO_ERROR.\n");
    else if (status == CUPS_SC_STATUS_TIMEOUT)
        fprintf(stderr, "DEBUG: CUPS_SC_STATUS_TIMEOUT.\n");
    return -1;
}

int vl_hex2dec(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decoding never lengthens the text, so it is done in place. A "%" without
// two characters after it is kept as it stands; an invalid digit counts as -1
// (arithmetic modulo 256), as the device URIs of the field were written.
void vl_urldecode(char *text)
{
    if (!text)
        return;
    char *out = text;
    for (const char *in = text; *in;) {
        if (in[0] == '%' && in[1] && in[2]) {
            int value = 16 * vl_hex2dec(in[1]) + vl_hex2dec(in[2]);
            *out++ = (char)(unsigned char)(value & 0xff);
            in += 3;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
}

bool get_model_serial_from_device_uri(char *uri, char *model, size_t model_size, int *model_len,
                                      char *serial, size_t serial_size, int *serial_len)
{
    if (model_len)
        *model_len = 0;
    if (serial_len)
        *serial_len = 0;
    if (!uri || !model || !serial || model_size == 0 || serial_size == 0)
        return false;
    model[0] = '\0';
    serial[0] = '\0';
    vl_urldecode(uri);

    // Third non-empty piece between slashes: the one after the make.
    const char *piece = nullptr;
    size_t piece_len = 0;
    int index = 0;
    for (const char *p = uri; *p;) {
        size_t n = strcspn(p, "/");
        if (n > 0 && ++index == 3) {
            piece = p;
            piece_len = n;
            break;
        }
        p += n;
        if (*p == '/')
            p++;
    }
    if (!piece)
        return false;
    const char *question = static_cast<const char *>(memchr(piece, '?', piece_len));
    size_t mlen = question ? (size_t)(question - piece) : piece_len;
    if (mlen == 0 || !question)
        return false;
    const char *query = question + 1;
    size_t query_len = piece_len - mlen - 1;
    size_t item_len = 0;
    while (item_len < query_len && query[item_len] != '&')
        item_len++;
    const char *eq = static_cast<const char *>(memchr(query, '=', item_len));
    if (!eq)
        return false;
    const char *value = eq + 1;
    size_t vlen = item_len - (size_t)(value - query);
    size_t value_part = 0;  // the second "="-separated part only
    while (value_part < vlen && value[value_part] != '=')
        value_part++;
    vlen = value_part;
    if (vlen == 0)
        return false;
    if (mlen >= model_size || vlen >= serial_size) {
        fprintf(stderr, "DEBUG: Model or serial of the device uri does not fit its buffer.\n");
        return false;
    }
    memcpy(model, piece, mlen);
    model[mlen] = '\0';
    memcpy(serial, value, vlen);
    serial[vlen] = '\0';
    if (model_len)
        *model_len = (int)mlen;
    if (serial_len)
        *serial_len = (int)vlen;
    return true;
}
