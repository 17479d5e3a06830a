/* Byte builders of the command stream, shared by the units of prnt. */
#ifndef GDI_PRNT_COMMANDS_H
#define GDI_PRNT_COMMANDS_H

#include <stddef.h>
#include <stdint.h>

namespace prnt {

/* Leading byte of every short command (PLATFORM_C, PLATFORM_Z). */
const uint8_t kShortLead = 0x0B;
/* Signature of the PLATFORM_M block header. */
const uint16_t kSignatureM = 0x5A5A;

/* PLATFORM_M block types. */
enum CmdTypeM : uint32_t {
    START_DOC_CMD = 0,
    END_DOC_CMD = 1,
    START_PAGE_CMD = 2,
    END_PAGE_CMD = 3,
    JBIG_PARAM_CMD = 4,
    JBIG_DATA_CMD = 5,
    JBIG_END_CMD = 6,
    MANUAL_DUPLEX_CMD = 11,
    TONER_PARAM_CMD = 17,
};

/* Universal exit of PLATFORM_C: ESC, 0xFF, "-12345X". */
extern const uint8_t UEL_CMD_C[9];

/* A command being assembled. */
struct Bytes {
    uint8_t b[256]; /* the largest command: START_PAGE_CMD with 17 parameters, 220 bytes */
    size_t n = 0;
    void u8(unsigned v) { b[n++] = static_cast<uint8_t>(v); }
    void le16(unsigned v) { u8(v); u8(v >> 8); }
    void le24(unsigned long v) { u8(v); u8(v >> 8); u8(v >> 16); }
    void le32(unsigned long v) { le16(v & 0xFFFF); le16(v >> 16); }
    void be16(unsigned v) { u8(v >> 8); u8(v); }
    void be32(unsigned long v) { be16((v >> 16) & 0xFFFF); be16(v & 0xFFFF); }
    void zeros(size_t k) { while (k--) u8(0); }
};

/* Short command: 0B, length, code, parameters, checksum. */
Bytes short_cmd(uint8_t code);
void finish_short(Bytes &c);

/* PLATFORM_M block header of `total` bytes (header included). */
Bytes header_m(uint32_t total, uint32_t type, uint32_t paramNumber);

/* Sends through SendDataToFile; on failure names the step in prntLastError:
 * "<func>() :: send <item> Fail 0 ==  \n". */
bool send(const char *func, const char *item, const void *data, size_t len, bool cache = true);
bool send(const char *func, const char *item, const Bytes &c, bool cache = true);
bool separator(const char *func);

} // namespace prnt

#endif
