/*
 * Streams a simulated scan job as text-framed blocks. The JSON start request sets the resolution,
 * colour and page count. Each page is built whole in memory, then sent as a PNM header plus pixel
 * rows cut into 64 KiB blocks, each prefixed with its byte count. NEWFILE goes between pages and
 * JOBDONE ends the job. The play's fault page can add garbage, cut the stream halfway or announce
 * a bogus length, and the cancel callback is polled before every block.
 */
#include "sim_pxm.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sim_chart.h"
#include "sim_http.h"

namespace {
constexpr size_t kBlockBytes = 64 * 1024;
} // namespace

SimPxmEnd SimSendPxmJob(const SimPlay &play, const std::string &strStart, bool bForged,
                        const std::function<bool(const std::string &)> &send,
                        const std::function<bool()> &cancelled)
{
    // A missing or non-numeric xres makes atoi return 0, so the clamp yields 50 dpi; a request for
    // 1200 becomes 600.
    const int nDpi = std::clamp(std::atoi(SimJsonValue(strStart, "xres").c_str()), 50, 600);
    const bool bColour = SimJsonValue(strStart, "imageComposition") == "RGB24BIT";
    const std::string strSource = SimJsonValue(strStart, "scanSource");
    const std::string strDuplex = SimJsonValue(strStart, "ScanDuplex");
    const int nSheets = play.nSheets;
    // Any scanSource other than "0" gives one page; otherwise "longedge" duplex sends both sides,
    // e.g. 3 sheets give 6 pages.
    const int nPages = strSource != "0" ? 1 : strDuplex == "longedge" ? 2 * nSheets : nSheets;
    // At 300 dpi the page is 9921*300/1200 = 2480 pixels wide and 14032*300/1200 = 3508 rows high.
    const int nWidth = 9921 * nDpi / 1200;
    const int nHeight = 14032 * nDpi / 1200;
    for (int nPage = 0; nPage < nPages; ++nPage) {
        const bool bFault = play.nFaultPage == nPage + 1;
        if (nPage > 0 && !send("NEWFILE"))
            return SimPxmEnd::Cut;
        std::vector<uint8_t> page;
        if (bForged) {
            page.assign(size_t(nWidth) * nHeight * (bColour ? 3 : 1), 0);   // a black page
        } else {
            SimChartRows(page, nPage, nDpi, nWidth, nWidth, 0, nHeight, bColour, true, play.bTextChart);
        }
        // A page that ends early (a short original) keeps the header's height.
        if (play.nShortPage == nPage + 1)
            page.resize(page.size() / nHeight * (nHeight / 2));
        if (bFault && play.fault == SimFault::Malformed && !send(std::string(64, '#')))
            return SimPxmEnd::Cut;
        const std::string strHeader = std::string(bColour ? "P6" : "P5") + "\n# X " + std::to_string(nDpi) +
                                      " Y " + std::to_string(nDpi) + "\n" + std::to_string(nWidth) + " " +
                                      std::to_string(nHeight) + "\n255\n";
        for (size_t nAt = 0; nAt < page.size(); nAt += kBlockBytes) {
            if (cancelled && cancelled())
                return send("JOBCANCEL") ? SimPxmEnd::Cancelled : SimPxmEnd::Cut;
            // With the Drop fault the job ends once a block would start at or past half the page,
            // and no JOBDONE follows.
            if (bFault && play.fault == SimFault::Drop && nAt >= page.size() / 2)
                return SimPxmEnd::Cut;   // the page half sent
            const size_t nEnd = std::min(page.size(), nAt + kBlockBytes);
            const std::string strPrefix = nAt == 0 ? strHeader : std::string();
            const bool bAbsurd = nAt == 0 && bFault && play.fault == SimFault::AbsurdLength;
            // The announced count covers the header plus the slice, so the first block of a large
            // page announces the header size + 65536.
            const size_t nAnnounced = bAbsurd ? 0x7ffffff0 : strPrefix.size() + nEnd - nAt;
            if (!send("BLOCK=" + std::to_string(nAnnounced) + "BYTES\n" + strPrefix +
                      std::string(page.begin() + static_cast<long>(nAt), page.begin() + static_cast<long>(nEnd))))
                return SimPxmEnd::Cut;
        }
    }
    return send("JOBDONE") ? SimPxmEnd::Done : SimPxmEnd::Cut;
}
