#include "device_status.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

// Asked again after this long; a device without PJL status is left alone
// for longer, since each try waits for PAPPL's read time-out.
const auto kQueryInterval = std::chrono::seconds(2);
const auto kSilentDevicePause = std::chrono::minutes(5);
const size_t kMaxReply = 4096;

// The reasons this callback owns: set and cleared by what the device says.
const pappl_preason_t kDeviceReasons = (pappl_preason_t)(
    PAPPL_PREASON_MEDIA_EMPTY | PAPPL_PREASON_MEDIA_JAM | PAPPL_PREASON_COVER_OPEN | PAPPL_PREASON_TONER_LOW |
    PAPPL_PREASON_OFFLINE | PAPPL_PREASON_OTHER);

std::mutex g_lock;
std::map<int, Clock::time_point> g_next_query;  // by printer id

// Codes are 5 digits: 10xxx states and warnings (10006 toner low), 40021 a
// door open (reported as cover-open: PAPPL 1.3 lists no door-open reason), 40079 offline, 41xyy a tray without paper, 42xyy and 44xyy a
// jam; other 4xxxx errors need an operator.
pappl_preason_t reasons_of(long code)
{
    if (code == 10006 || code == 40038)
        return PAPPL_PREASON_TONER_LOW;
    if (code == 40021)
        return PAPPL_PREASON_COVER_OPEN;
    if (code == 40079)
        return PAPPL_PREASON_OFFLINE;
    if (code / 1000 == 41)
        return PAPPL_PREASON_MEDIA_EMPTY;
    if (code / 1000 == 42 || code / 1000 == 44)
        return PAPPL_PREASON_MEDIA_JAM;
    if (code / 10000 == 4)
        return PAPPL_PREASON_OTHER;
    return PAPPL_PREASON_NONE;
}

bool due(int id)
{
    std::lock_guard<std::mutex> hold(g_lock);
    auto at = g_next_query.find(id);
    return at == g_next_query.end() || Clock::now() >= at->second;
}

void ask_again_in(int id, Clock::duration wait)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_next_query[id] = Clock::now() + wait;
}

}  // namespace

bool pjl_status_reasons(const std::string &reply, pappl_preason_t *reasons)
{
    size_t at = reply.find("CODE=");
    if (at == std::string::npos)
        return false;
    char *end = nullptr;
    long code = strtol(reply.c_str() + at + 5, &end, 10);
    if (end == reply.c_str() + at + 5 || code < 10000 || code > 99999)
        return false;
    *reasons = reasons_of(code);
    return true;
}

bool update_device_status(pappl_printer_t *printer)
{
    const int id = papplPrinterGetID(printer);
    if (!due(id))
        return true;
    // Busy printing (or another query): the next request asks.
    pappl_device_t *device = papplPrinterOpenDevice(printer);
    if (!device)
        return true;
    static const char kQuery[] = "\x1b%-12345X@PJL INFO STATUS\r\n\x1b%-12345X";
    std::string reply;
    bool sent = papplDeviceWrite(device, kQuery, sizeof kQuery - 1) == (ssize_t)(sizeof kQuery - 1);
    papplDeviceFlush(device);
    // The reply ends with a form feed.
    char buf[1024];
    while (sent && reply.find('\f') == std::string::npos && reply.size() < kMaxReply) {
        ssize_t n = papplDeviceRead(device, buf, sizeof buf);
        if (n <= 0)
            break;
        reply.append(buf, (size_t)n);
    }
    papplPrinterCloseDevice(printer);
    pappl_preason_t reasons = PAPPL_PREASON_NONE;
    if (!pjl_status_reasons(reply, &reasons)) {
        papplLogPrinter(printer, PAPPL_LOGLEVEL_DEBUG, "The device gave no PJL status.");
        ask_again_in(id, kSilentDevicePause);
        return false;
    }
    papplPrinterSetReasons(printer, reasons, (pappl_preason_t)(kDeviceReasons & ~reasons));
    ask_again_in(id, kQueryInterval);
    return true;
}
