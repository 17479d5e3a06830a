/* Job, page and end-of-job commands of the three command families. */
#include "prnt.h"

#include "gdi_models.h"
#include "prnt_commands.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

using namespace prnt;

namespace {

// Each of these commands follows the short-command layout 0B, length, code, parameters, checksum,
// so its bytes sum to 0 modulo 256; for example 0x0B + 0x04 + 0x32 + 0xBF = 0x100.
const uint8_t hostUseCmd[] = {0x0B, 0x04, 0x32, 0xBF};
const uint8_t formFeedCmd[] = {0x0B, 0x04, 0x18, 0xD9};
const uint8_t queryStatusCmd[] = {0x0B, 0x05, 0x31, 0x80, 0x3F};
const uint8_t resetCmd[] = {0x0B, 0x04, 0x17, 0xDA};
const uint8_t machineDuplexCmd[] = {0x0B, 0x04, 0x40, 0xB1};
const uint8_t manualDuplexCmd_C[] = {0x0B, 0x04, 0x30, 0xC1};
const uint8_t manualDuplexCmd_Z[] = {0x0B, 0x04, 0x1B, 0xD6};
const uint8_t abortCmd[] = {0x0B, 0x04, 0x16, 0xDB};

const char UEL_CMD[] = "\033%-12345X";
const char PJLheader[] = "\033%-12345X@PJL\r\n";
const char pjlVersion[] = "@PJL LANGUAGEVERSION=1.0\r\n";
const char pjlPreSendTime[] = "@PJL JOBTIME=";
const char pjlPreComputerName[] = "@PJL JOBOWNER=";
const char CRLF[] = "\r\n";
const char pjlCmd[] = "@PJL ENTER LANGUAGE=PL\r\n";
const char CMD_PJL_SKIP_BLANK_PAGES_ENABLE[] = "@PJL SET BLANKSUPPRESS=ENABLE\n";
const char CMD_PJL_SKIP_BLANK_PAGES_DISABLE[] = "@PJL SET BLANKSUPPRESS=DISABLE\n";
const char CMD_PJL_MANUAL_FEED_ON[] = "@PJL SET MANUALFEED=ON\n";
const char endOfJobCmd[] = "\033%-12345X@PJL\r\n@PJL EOJ\r\n\033%-12345X\r\n";
// sizeof counts the terminating NUL, so 1 is taken off for it and 2 more for the final CR LF. The
// kilda series therefore gets the end-of-job text ending right after the second UEL.
const size_t endOfJobCmdkildaLen = sizeof endOfJobCmd - 1 - 2; /* without the final CR LF */
const char fwVer[] = "versions=3.1.2.1";
const char pjlJZJZ_Pgromm[] = "JZJZ";

/* Page parameters of START_PAGE_CMD. */
enum : uint16_t {
    PAPER_SIZE_PARAM = 0x03,
    COPIES_PARAM = 0x04,
    INPUT_TRAY_PARAM = 0x05,
    MEDIA_TYPE_PARAM = 0x06,
    CHANNEL_NUM_PARAM = 0x07,
    H_RESOLUTION_PARAM = 0x08,
    V_RESOLUTION_PARAM = 0x09,
    IMG_WIDTH_PARAM = 0x0C,
    IMG_HEIGHT_PARAM = 0x0D,
    VIDEO_DEPTH_PARAM = 0x10,
    VIDEO_WIDTH_PARAM = 0x11,
    VIDEO_HEIGHT_PARAM = 0x12,
    RET_PARAM = 0x16,
    CUSTOM_WIDTH_PARAM = 0x18,
    CUSTOM_HEIGHT_PARAM = 0x19,
    PAPER_UNIT_PARAM = 0x1A,
    DENSITY_PARAM = 0xFF,
};

// Sends the text without its terminating NUL.
bool send_text(const char *func, const char *item, const char *text)
{
    return send(func, item, text, strlen(text));
}

// ORs the two mode bytes with the flag bits. For example, DuplexMode 0x20 with saveMode 0x10 and
// the watermark on gives 0xB0. Both families place this byte in JOB_SPEC.
uint8_t job_param_byte(const GDI_START_DOC_PARAM *p)
{
    return static_cast<uint8_t>(p->DuplexMode | p->saveMode | (p->watermarkEnable ? 0x80 : 0) |
                                (p->bookletEnable ? 0x08 : 0) | (p->posterEnable ? 0x04 : 0) |
                                (p->nupEnable ? 0x02 : 0) | (p->overlapEnable ? 0x01 : 0));
}

// Builds a five-byte short command: 0B, 05, code, value, checksum. value is cut to its low byte.
Bytes one_byte_cmd(uint8_t code, unsigned value)
{
    Bytes c = short_cmd(code);
    c.u8(value);
    finish_short(c);
    return c;
}

/* Toner parameters of the two PLATFORM_Z series: 36 or 40 bytes. */
Bytes toner_param_z(bool brisa)
{
    // Layout: 3 header bytes, paramVer and 11 series values make 15 bytes, the loop adds 17 for
    // 32, then highDpi and allowMaxCnt for 34. Then 1 or 5 zeros give 35 or 39 bytes, and the
    // checksum makes 36 or 40.
    Bytes c = short_cmd(0x1E);
    c.u8(0); /* paramVer */
    if (brisa) {
        c.u8(30), c.u8(36);           /* densityLow, densityHigh */
        c.u8(38), c.u8(47), c.u8(80); /* paperSizeMax, Mid, Min */
        c.u8(6), c.u8(32);            /* warmUp, tonerSave */
        c.u8(32), c.u8(32), c.u8(40), c.u8(44); /* temperaLow, temperaHigh, duplex, mediaSpel */
    } else {
        c.u8(23), c.u8(38);
        c.u8(0), c.u8(48), c.u8(64);
        c.u8(32), c.u8(23);
        c.u8(32), c.u8(32), c.u8(0), c.u8(0);
    }
    // i only counts byte positions 15 to 31; it is not written.
    for (int i = 15; i <= 31; i++) /* cartridge counts, speeds, cover rates, waste toner, idle */
        c.u8(32);
    c.u8(brisa ? 32 : 8); /* highDpi */
    c.u8(10);             /* allowMaxCnt */
    c.zeros(brisa ? 1 : 5);
    // Sets the length byte as finish_short does, so it counts the checksum byte: 36 or 40.
    c.b[1] = static_cast<uint8_t>(c.n + 1);
    // Only the first 35 bytes are summed. In the 40-byte series, bytes 35 to 38 are zeros, so the
    // sum equals that of the whole command and the checksum lands at position 39.
    c.u8(CalcChecksum(c.b, 35)); /* the trailing reserved bytes are 0 */
    return c;
}

bool start_doc_c(const GDI_START_DOC_PARAM *p)
{
    const char *f = "Prnt_StartDoc";
    // The C-family JOB_SPEC carries only the low byte of jobID, followed by the parameter byte:
    // six bytes in all.
    Bytes job = short_cmd(0x11);
    job.u8(static_cast<unsigned>(p->jobID));
    job.u8(job_param_byte(p));
    finish_short(job);
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    Bytes date = short_cmd(0x1F);
    // The year goes out little-endian in two bytes; tm_mon counts from 0, so January is sent as 1.
    date.le16(static_cast<unsigned>(tm.tm_year + 1900));
    date.u8(static_cast<unsigned>(tm.tm_mon + 1));
    date.u8(static_cast<unsigned>(tm.tm_mday));
    finish_short(date);
    // The chain stops at the first failed write, and prntLastError names that item. UEL_CMD_C has
    // no NUL, so sizeof sends all 9 bytes.
    return send(f, "UEL_CMD_C", UEL_CMD_C, sizeof UEL_CMD_C) &&
           send(f, "abortCmd", abortCmd, sizeof abortCmd) &&
           send_text(f, "endOfJobCmd", endOfJobCmd) && send_text(f, "fwVer", fwVer) &&
           separator(f) && send_text(f, "PJLheader", PJLheader) && send_text(f, "pjlCmd", pjlCmd) &&
           separator(f) && send(f, "JOB_SPEC", job) && separator(f) &&
           send(f, "TONER_SAVE", one_byte_cmd(0x19, p->tonerSaveEnable ? 1 : 0)) && separator(f) &&
           send(f, "DENSITY_PARAM", one_byte_cmd(0x15, p->densityLevel)) &&
           send(f, "SYSTEM_DATE", date);
}

bool start_doc_z(const GDI_START_DOC_PARAM *p, char **argv)
{
    const char *f = "Prnt_StartDoc";
    // Every early return leaves prntLastError set by send or by the PIN step. The device may
    // already hold the lines written before it.
    if (!send_text(f, "PJLheader", PJLheader))
        return false;
    if ((isQvkilda || is_pbrisa_series(gPPDFile)) && !send_text(f, "pjlVersion", pjlVersion))
        return false;
    char line[64];
    // GetSendTimePJL ends its text with CR LF, so no CRLF follows the time as it does after the
    // owner.
    GetSendTimePJL(line, sizeof line);
    if (!send_text(f, "pjlPreSendTime", pjlPreSendTime) || !send_text(f, "pjlPreSendTime", line))
        return false;
    if (!isQvkilda) {
        char host[33] = "";
        // gethostname may leave a truncated name without a NUL. The last byte is therefore forced
        // to 0, which caps the owner at 32 bytes.
        gethostname(host, sizeof host - 1);
        host[sizeof host - 1] = '\0';
        // Control bytes such as CR or LF would end the JOBOWNER line early, so each byte below
        // 0x20 is replaced with '?'.
        for (char *c = host; *c; c++)
            if (static_cast<unsigned char>(*c) < 0x20)
                *c = '?';
        if (!send_text(f, "pjlPreComputerName", pjlPreComputerName) ||
            !send_text(f, "pjlPreComputerName", host) || !send_text(f, "CRLF", CRLF))
            return false;
        // A BlankSuppressflag of 1 sends only a separator and 3 enables blank-page suppression.
        // Any other value, 0 included, disables it.
        bool ok = BlankSuppressflag == 1   ? separator(f)
                  : BlankSuppressflag == 3 ? send_text(f, "CMD_PJL_SKIP_BLANK_PAGES_ENABLE",
                                                       CMD_PJL_SKIP_BLANK_PAGES_ENABLE)
                                           : send_text(f, "CMD_PJL_SKIP_BLANK_PAGES_DISABLE",
                                                       CMD_PJL_SKIP_BLANK_PAGES_DISABLE);
        if (!ok)
            return false;
    } else {
        char pjl[GDI_PIN_PJL_SIZE];
        // A PIN text that does not fit the GDI_PIN_PJL_SIZE buffer fails the whole document.
        if (!GetPinPrintPJL(argv, pjl, sizeof pjl, 1)) {
            snprintf(prntLastError, sizeof prntLastError, "Prnt_StartDoc() :: PinPrintPJL Fail\n");
            return false;
        }
        if (!send_text(f, "PinPrintPJL", pjl))
            return false;
        if (IsManDuplex && !send_text(f, "CMD_PJL_MANUAL_FEED_ON", CMD_PJL_MANUAL_FEED_ON))
            return false;
    }
    if (!send_text(f, "pjlCmd", pjlCmd) || !separator(f))
        return false;
    // Only the kilda series sends FINEMODE, as a one-byte command with code 0x1F, between the
    // language switch and JOB_SPEC.
    if (isQvkilda && (!send(f, "FINEMODE_PARAM", one_byte_cmd(0x1F, p->FineMode)) || !separator(f)))
        return false;
    Bytes job = short_cmd(0x11);
    // The Z-family JOB_SPEC puts the parameter byte first and then all 32 bits of jobID,
    // little-endian: nine bytes in all.
    job.u8(job_param_byte(p));
    job.le32(static_cast<unsigned long>(p->jobID));
    finish_short(job);
    if (!send(f, "JOB_SPEC", job) || !separator(f) ||
        !send(f, "DENSITY_PARAM", one_byte_cmd(0x15, p->densityLevel)) || !separator(f))
        return false;
    // The brisa test comes first. A model of neither series ends the document start after the
    // density command, with no toner parameters.
    if (is_pbrisa_series(gPPDFile))
        return send(f, "TONER_PARAM", toner_param_z(true));
    if (is_mcaddo_series(gPPDFile))
        return send(f, "TONER_PARAM", toner_param_z(false));
    return true;
}

// The parameters are ignored: every PLATFORM_M job sends the same toner table and START_DOC
// values.
bool start_doc_m(const GDI_START_DOC_PARAM *)
{
    const char *f = "Prnt_StartDoc";
    static const uint16_t toner[36] = {0,   81,  115, 110, 150, 122, 100, 150, 200,
                                       100, 81,  100, 100, 100, 100, 100, 100, 100,
                                       100, 100, 100, 100, 100, 100, 120, 135, 150,
                                       180, 200, 120, 150, 190, 350, 400, 100, 100};
    // Total 88 is the 16-byte header plus 36 values of 2 bytes. paramNumber 0 makes the header's
    // parameter-bytes field 0.
    Bytes t = header_m(88, TONER_PARAM_CMD, 0);
    for (uint16_t v : toner)
        t.be16(v);
    if (!send_text(f, "UEL_CMD", UEL_CMD) || !send_text(f, "JZJZ", pjlJZJZ_Pgromm) ||
        !send(f, "TONER_PARAM", t))
        return false;
    // Total 52 counts the 16-byte header and three 12-byte parameters. The parameters are not in
    // h; the loop below writes them as three separate sends.
    Bytes h = header_m(52, START_DOC_CMD, 3);
    if (!send(f, "START_DOC_CMD", h))
        return false;
    const uint32_t values[3] = {0, 0, 1};
    // Parameters 0, 1 and 2 carry the values 0, 0 and 1, each in the 12-byte layout that param_m
    // also writes.
    for (uint16_t i = 0; i < 3; i++) {
        Bytes b;
        b.be32(12);
        b.be16(i);
        b.u8(1);
        b.u8(0);
        b.be32(values[i]);
        if (!send(f, "START_DOC_PARAM", b))
            return false;
    }
    return true;
}

// Appends one 12-byte parameter: its own length 12, the parameter id, the bytes 1 and 0, then the
// value, all big-endian.
void param_m(Bytes &c, uint16_t cmd, uint32_t value)
{
    c.be32(12);
    c.be16(cmd);
    c.u8(1);
    c.u8(0);
    c.be32(value);
}

bool start_page_m(const GDI_START_PAGE_PARAM *p)
{
    bool custom = p->paperSize == 0;
    // Paper size plus 13 fixed parameters make 14; paper size 0 adds unit, width and height for
    // 17. The totals are 184 or 220 bytes, within the 256-byte buffer.
    uint32_t n = custom ? 17 : 14;
    Bytes c = header_m(16 + 12 * n, START_PAGE_CMD, n);
    param_m(c, PAPER_SIZE_PARAM, p->paperSize);
    if (custom) {
        param_m(c, PAPER_UNIT_PARAM, 0);
        param_m(c, CUSTOM_WIDTH_PARAM, p->userPhyPgW);
        param_m(c, CUSTOM_HEIGHT_PARAM, p->userPhyPgH);
    }
    const bool two = p->iIs2bit == 1;
    param_m(c, COPIES_PARAM, p->copies);
    param_m(c, INPUT_TRAY_PARAM, p->tray);
    param_m(c, MEDIA_TYPE_PARAM, p->mediaType);
    param_m(c, CHANNEL_NUM_PARAM, 1);
    param_m(c, H_RESOLUTION_PARAM, p->resolutionX);
    param_m(c, V_RESOLUTION_PARAM, p->resolutionY);
    param_m(c, RET_PARAM, 0);
    // In two-bit mode the image width is doubled while VIDEO_WIDTH keeps the pixel width. For
    // example, 4800 becomes 9600 with video width 4800.
    param_m(c, IMG_WIDTH_PARAM, static_cast<uint32_t>(p->userPrntAreaW) * (two ? 2 : 1));
    param_m(c, IMG_HEIGHT_PARAM, p->userPrntAreaH);
    param_m(c, VIDEO_DEPTH_PARAM, two ? 2 : 1);
    param_m(c, VIDEO_WIDTH_PARAM, p->userPrntAreaW);
    param_m(c, VIDEO_HEIGHT_PARAM, p->userPrntAreaH);
    param_m(c, DENSITY_PARAM, p->densityLevel);
    // Written with the default cache flag, so the page start also reaches the collate and duplex
    // caches.
    return send("Prnt_StartPage", "START_PAGE_CMD", c.b, c.n);
}

bool start_page_cz(const GDI_START_PAGE_PARAM *p, int platform)
{
    const char *f = "Prnt_StartPage";
    // The coverage count restarts with each page; GetCoverageCmd_C reads it at the page end.
    gImageCoverage = 0;
    Bytes pageSpec = short_cmd(0x12);
    // u8 keeps only the low byte of each field. The resolutions are in tens of dpi here, so 600
    // dpi goes out as 60.
    pageSpec.u8(p->paperSize);
    pageSpec.u8(p->mediaType);
    pageSpec.u8(p->resolutionX);
    pageSpec.u8(p->resolutionY);
    // On the kilda series, during manual duplex, odd values of g_page force tray value 1 in place
    // of the requested tray.
    pageSpec.u8(isQvkilda && IsManDuplex && g_page % 2 == 1 ? 1 : p->tray);
    // Only PLATFORM_C carries the feed-edge, color and margin-unit bits; PLATFORM_Z sends 0 in
    // that byte.
    pageSpec.u8(platform == PLATFORM_C ? (p->feedEdge | p->colorMode | p->marginUnit) : 0);
    // PAGE_SPEC is 3 header bytes, 6 single bytes, 4 two-byte values and the checksum: 18 bytes.
    pageSpec.le16(p->copies);
    pageSpec.le16(p->marginX);
    pageSpec.le16(p->marginY);
    pageSpec.le16(p->pageNum);
    finish_short(pageSpec);
    if (!separator(f) || !send(f, "PAGE_SPEC", pageSpec) || !separator(f))
        return false;
    // Custom paper is marked by size 255 on PLATFORM_C and by size 0 on PLATFORM_Z.
    bool customCase = (platform == PLATFORM_C && p->paperSize == 255) ||
                      (platform == PLATFORM_Z && p->paperSize == 0);
    // The kilda series always sends CUSTOM_PAPER, all zeros when the paper is not custom. In both
    // branches exactly one separator follows.
    if (isQvkilda || customCase) {
        Bytes custom = short_cmd(0x13);
        custom.le16(customCase ? p->userPhyPgW : 0);
        custom.le16(customCase ? p->userPhyPgH : 0);
        custom.le16(customCase ? p->userPrntAreaW : 0);
        custom.le16(customCase ? p->userPrntAreaH : 0);
        finish_short(custom);
        if (!send(f, "CUSTOM_PAPER", custom) || !separator(f))
            return false;
    } else if (!separator(f)) {
        return false;
    }
    if (platform == PLATFORM_C)
        return send(f, "hostUseCmd", hostUseCmd, sizeof hostUseCmd) && separator(f);
    return true;
}

// Returns true when the platform is rejected, and fills prntLastError in that case; callers test
// for failure.
bool bad_platform(const char *func, int platform)
{
    if (platform == PLATFORM_C || platform == PLATFORM_Z || platform == PLATFORM_M)
        return false;
    snprintf(prntLastError, sizeof prntLastError, "%s() :: platform %d Fail\n", func, platform);
    return true;
}

// Returns true when p is null, and fills prntLastError in that case.
bool null_param(const char *func, const void *p)
{
    if (p)
        return false;
    snprintf(prntLastError, sizeof prntLastError, "%s() :: NULL param Fail\n", func);
    return true;
}

} // namespace

namespace prnt {

const uint8_t UEL_CMD_C[9] = {0x1B, 0xFF, '-', '1', '2', '3', '4', '5', 'X'};

Bytes short_cmd(uint8_t code)
{
    Bytes c;
    c.u8(kShortLead);
    c.u8(0);
    c.u8(code);
    return c;
}

void finish_short(Bytes &c)
{
    // The length counts the checksum byte that is about to be appended. For example, code plus two
    // parameters give n = 5, so b[1] = 6. Call this once, after the last parameter, because the
    // checksum covers everything before it.
    c.b[1] = static_cast<uint8_t>(c.n + 1);
    c.u8(CalcChecksum(c.b, c.n));
}

Bytes header_m(uint32_t total, uint32_t type, uint32_t paramNumber)
{
    Bytes c;
    // The header is always 16 bytes. The parameter-bytes field is 12 per parameter: 17 parameters
    // give 204.
    c.be32(total);
    c.be32(type);
    c.be32(paramNumber);
    c.be16(12 * paramNumber);
    c.be16(kSignatureM);
    return c;
}

// cache defaults to true, so the bytes also go to the collate cache and to the odd/even duplex
// cache of g_page. Each failure overwrites prntLastError.
bool send(const char *func, const char *item, const void *data, size_t len, bool cache)
{
    if (SendDataToFile(data, len, cache ? 1 : 0))
        return true;
    snprintf(prntLastError, sizeof prntLastError, "%s() :: send %s Fail 0 ==  \n", func, item);
    return false;
}

bool send(const char *func, const char *item, const Bytes &c, bool cache)
{
    return send(func, item, c.b, c.n, cache);
}

bool separator(const char *func)
{
    if (Insert00())
        return true;
    snprintf(prntLastError, sizeof prntLastError, "%s() :: send Insert00 Fail 0 ==  \n", func);
    return false;
}

} // namespace prnt

extern "C" int Prnt_StartDoc(const GDI_START_DOC_PARAM *pStartDocParam, int platform, char **argv)
{
    // Both checks run before any byte is written, so a rejected call leaves the stream untouched.
    if (bad_platform("Prnt_StartDoc", platform) || null_param("Prnt_StartDoc", pStartDocParam))
        return 0;
    bool ok = platform == PLATFORM_C   ? start_doc_c(pStartDocParam)
              : platform == PLATFORM_Z ? start_doc_z(pStartDocParam, argv)
                                       : start_doc_m(pStartDocParam);
    return ok ? 1 : 0;
}

extern "C" int Prnt_StartPage(const GDI_START_PAGE_PARAM *pStartPageParam, int platform)
{
    if (bad_platform("Prnt_StartPage", platform) || null_param("Prnt_StartPage", pStartPageParam))
        return 0;
    bool ok = platform == PLATFORM_M ? start_page_m(pStartPageParam)
                                     : start_page_cz(pStartPageParam, platform);
    return ok ? 1 : 0;
}

extern "C" unsigned short GetCoverageCmd_C(GDI_END_PAGE_PARAM *p)
{
    // Example: coverage 2,000,000 at 1200 dpi becomes 500,000. Density 0 makes it 350,000, and a
    // 100 mm width doubles it to 700,000; dividing by 1000 gives 700.
    float x = static_cast<float>(gImageCoverage);
    if (p->resolutionE == 1200)
        x *= 0.25f;
    if (p->densityE == 0 || p->densityE == 1)
        x *= 0.7f;
    else if (p->densityE == 3 || p->densityE == 4)
        x *= 1.2f;
    // A width of 125 mm, or one above 174 mm, falls through both tests and keeps the value
    // unscaled.
    if (p->paperWidthE >= 126 && p->paperWidthE <= 174)
        x *= 1.5f;
    else if (p->paperWidthE <= 124)
        x *= 2.0f;
    // The conversion to unsigned short keeps the value modulo 65536.
    unsigned short points = static_cast<unsigned short>(static_cast<unsigned long>(x / 1000.0f));
    p->dotCnt = points;
    return points;
}

extern "C" int SendMachineDuplexCmd(int pageNum, int bEndDoc)
{
    // With bEndDoc set, the command follows odd pages; otherwise it follows even ones. For
    // example, page 3 with bEndDoc 1 sends it, while page 4 returns 1 without writing.
    bool due = bEndDoc ? pageNum % 2 == 1 : pageNum % 2 == 0;
    if (!due)
        return 1;
    return separator("SendMachineDuplexCmd") &&
                   send("SendMachineDuplexCmd", "machineDuplexCmd", machineDuplexCmd,
                        sizeof machineDuplexCmd)
               ? 1
               : 0;
}

extern "C" int Prnt_EndPage(GDI_END_PAGE_PARAM *pEndPageParam, int platform)
{
    const char *f = "Prnt_EndPage";
    if (bad_platform(f, platform) || null_param(f, pEndPageParam))
        return 0;
    if (platform == PLATFORM_M)
        return send(f, "END_PAGE_CMD", header_m(16, END_PAGE_CMD, 0)) ? 1 : 0;
    if (platform == PLATFORM_Z)
        return separator(f) && send(f, "formFeedCmd", formFeedCmd, sizeof formFeedCmd) ? 1 : 0;

    Bytes checksum = short_cmd(0x1A);
    // The 8-bit image checksum is sent in two bytes, so the high byte is 0.
    checksum.le16(gImageChecksum);
    finish_short(checksum);
    Bytes coverage = short_cmd(0x1E);
    // GetCoverageCmd_C also stores the value in dotCnt before the command is sent.
    coverage.le16(GetCoverageCmd_C(pEndPageParam));
    finish_short(coverage);
    bool ok = send(f, "UEL_CMD_C", UEL_CMD_C, sizeof UEL_CMD_C) && separator(f) &&
              send(f, "IMAGE_DATA_CHECKSUM", checksum) && separator(f) &&
              send(f, "COVERAGE", coverage) && separator(f) &&
              send(f, "formFeedCmd", formFeedCmd, sizeof formFeedCmd);
    if (ok && pEndPageParam->bMachDup == 1)
        ok = SendMachineDuplexCmd(pEndPageParam->page, 1) == 1;
    return ok ? 1 : 0;
}

extern "C" int Prnt_EndDoc(const GDI_END_DOC_PARAM *pEndDocParam, int platform)
{
    const char *f = "Prnt_EndDoc";
    if (bad_platform(f, platform) || null_param(f, pEndDocParam))
        return 0;
    if (platform == PLATFORM_M)
        return send(f, "END_DOC_CMD", header_m(16, END_DOC_CMD, 0), false) &&
                       send(f, "UEL_CMD", UEL_CMD, strlen(UEL_CMD), false)
                   ? 1
                   : 0;
    if (platform == PLATFORM_C) {
        // SendMachineDuplexCmd returns 1 when no command is due, so only a failed write stops the
        // end of document.
        if (pEndDocParam->bMachDup == 1 && !SendMachineDuplexCmd(pEndDocParam->page, 1))
            return 0;
        if (!separator(f) || !send(f, "queryStatusCmd", queryStatusCmd, sizeof queryStatusCmd) ||
            !separator(f))
            return 0;
    }
    // The kilda series drops the final CR LF, as endOfJobCmdkildaLen is computed above.
    size_t eojLen = isQvkilda ? endOfJobCmdkildaLen : strlen(endOfJobCmd);
    return send(f, "resetCmd", resetCmd, sizeof resetCmd) &&
                   send(f, isQvkilda ? "endOfJobCmdkilda" : "endOfJobCmd", endOfJobCmd, eojLen)
               ? 1
               : 0;
}

extern "C" int SendManualDuplexCmd(int platform)
{
    const char *f = "SendManualDuplexCmd";
    if (bad_platform(f, platform))
        return 0;
    // Every variant is sent with cache false, as prnt.h states for this command, so it never
    // enters the page caches.
    if (platform == PLATFORM_M)
        return send(f, "MANUAL_DUPLEX_CMD", header_m(16, MANUAL_DUPLEX_CMD, 0), false) ? 1 : 0;
    if (platform == PLATFORM_Z)
        return send(f, "manualDuplexCmd_Z", manualDuplexCmd_Z, sizeof manualDuplexCmd_Z, false) ? 1 : 0;
    return send(f, "manualDuplexCmd_C", manualDuplexCmd_C, sizeof manualDuplexCmd_C, false) ? 1 : 0;
}
