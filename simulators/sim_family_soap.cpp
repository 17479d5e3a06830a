/*
 * Answers one SOAP request per connection, picking the handler by which request name appears in
 * the body: scanner status, job creation, image retrieval or cancel. Serve holds the shared
 * state's mutex for the whole request, including writing the answer, so the ticket and page
 * counters change as one across connections. CreateJob stores the ticket's resolution, size,
 * format and colour, and sets the page count. Each RetrieveImage then hands out the next
 * test-chart page as JPEG or TIFF until none is left, playing jam, truncation and drop faults on
 * the play's fault page.
 */
#include "sim_family_soap.h"

#include <algorithm>
#include <cstdlib>

#include "sim_chart.h"
#include "sim_connection.h"
#include "sim_http.h"

namespace {
const char kXmlType[] = "application/soap+xml";

std::string Envelope(const std::string &strBody)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:wscn=\"http://schemas.microsoft.com/windows/2006/08/wdp/scan\">"
           "<SOAP-ENV:Body>" + strBody + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
}

std::string Fault(const std::string &strSubcode, const std::string &strDetail)
{
    return Envelope("<SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>SOAP-ENV:Sender</SOAP-ENV:Value>"
                    "<SOAP-ENV:Subcode><SOAP-ENV:Value>wscn:" + strSubcode + "</SOAP-ENV:Value></SOAP-ENV:Subcode>"
                    "</SOAP-ENV:Code><SOAP-ENV:Detail>" + strDetail + "</SOAP-ENV:Detail></SOAP-ENV:Fault>");
}

// Little-endian, the byte order the TIFF header declares. Put16 matches it.
void Put32(std::string &out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>(v >> shift);
}

void Put16(std::string &out, uint16_t v)
{
    out += static_cast<char>(v);
    out += static_cast<char>(v >> 8);
}

// A single-strip uncompressed TIFF after its 32-bit size: header, strip,
// then a directory whose first two entries are the width and the height.
std::string Tiff(const std::vector<uint8_t> &strip, int nWidth, int nHeight)
{
    // n is 8 header bytes plus the strip. It is written first, before the header, and again as the
    // header's directory offset, since the directory follows the strip.
    const uint32_t n = static_cast<uint32_t>(8 + strip.size());
    std::string out;
    Put32(out, n);
    out += std::string("II*\0", 4);
    Put32(out, n);
    out.append(reinterpret_cast<const char *>(strip.data()), strip.size());
    // Two directory entries, each of type LONG with count 1 and its value inline, then a zero
    // offset for the next directory.
    Put16(out, 2);
    for (const auto &entry : {std::make_pair(uint16_t(256), uint32_t(nWidth)),
                              std::make_pair(uint16_t(257), uint32_t(nHeight))}) {
        Put16(out, entry.first);
        Put16(out, 4);   // LONG
        Put32(out, 1);
        Put32(out, entry.second);
    }
    Put32(out, 0);
    return out;
}

// atoi yields 0 for missing or non-numeric text, which CreateJob's clamps then raise to their
// minimum.
int Number(const std::string &strText)
{
    return std::atoi(strText.c_str());
}
} // namespace

void SimFamilySoap::Serve(SimConnection &conn, const SimDevice &device)
{
    SimHttpRequest request;
    if (!ReadHttpRequest(conn, request))
        return;
    const SimPlay &play = device.play;
    std::lock_guard<std::mutex> lock(m_pState->mutex);
    // Only the first request of the device, whatever it asks, can get the 500 fault.
    const bool bFirst = !m_pState->bStatusAnswered;
    m_pState->bStatusAnswered = true;
    if (bFirst && play.fault == SimFault::Http500) {
        WriteHttpResponse(conn, 500, "text/html", "<html><body>500</body></html>");
        return;
    }
    const std::string &body = request.strBody;
    // Matched by substring, in this order; a body that names two requests is handled as the first
    // one matched.
    if (body.find("GetScannerElements") != std::string::npos) {
        WriteHttpResponse(conn, 200, kXmlType, Status(play));
    } else if (body.find("CreateScanJobRequest") != std::string::npos) {
        WriteHttpResponse(conn, 200, kXmlType, CreateJob(body, play));
    } else if (body.find("RetrieveImageRequest") != std::string::npos) {
        RetrieveImage(conn, play);
    } else if (body.find("CancelJobRequest") != std::string::npos) {
        if (play.bCancelFails) {
            WriteHttpResponse(conn, 500, kXmlType, Fault("ServerErrorInternalError", "CancelFailed"));
            return;
        }
        // After a cancel, every retrieve gets the no-images fault until a new job is created.
        m_pState->nPagesLeft = 0;
        m_pState->jobs.clear();
        WriteHttpResponse(conn, 200, kXmlType, Envelope("<wscn:CancelJobResponse/>"));
    } else {
        WriteHttpResponse(conn, 500, kXmlType, Fault("InvalidArgs", "None"));
    }
}

std::string SimFamilySoap::Status(const SimPlay &play)
{
    if (play.fault == SimFault::Malformed)
        return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope><wscn:ScannerState>Idle</wscn:Scanner";
    std::string strState = "Idle", strReason = "None";
    // The first nBusyPolls state requests report Processing; with nBusyPolls 2, the third reports
    // Idle. Under the busy fault, short-circuiting leaves the counter unchanged.
    if (play.fault == SimFault::Busy || m_pState->nStateRequests++ < play.nBusyPolls) {
        strState = "Processing";
    } else if (m_pState->bJammed) {
        strState = "Stopped";
        strReason = "MediaJam";
    } else if (play.fault == SimFault::NoPaper || play.nSheets < 1) {
        strReason = "InputTrayEmpty";
    }
    return Envelope("<wscn:GetScannerElementsResponse><wscn:ScannerElements><wscn:ElementData Name=\"wscn:ScannerStatus\">"
                    "<wscn:ScannerStatus><wscn:ScannerState>" + strState + "</wscn:ScannerState>"
                    "<wscn:ScannerStateReasons><wscn:ScannerStateReason>" + strReason +
                    "</wscn:ScannerStateReason></wscn:ScannerStateReasons></wscn:ScannerStatus>"
                    "</wscn:ElementData></wscn:ScannerElements></wscn:GetScannerElementsResponse>");
}

std::string SimFamilySoap::CreateJob(const std::string &strTicket, const SimPlay &play)
{
    SimSoapState &s = *m_pState;
    const std::string strSource = SimXmlText(strTicket, "sca:InputSource");
    // The dpi is taken from the first Width after the Resolution element, not from another Width.
    // Without a Resolution element, the search starts at the top of the ticket.
    const size_t nRes = strTicket.find("<sca:Resolution");
    s.nDpi = std::clamp(Number(SimXmlText(strTicket.substr(nRes == std::string::npos ? 0 : nRes), "sca:Width")), 50, 1200);
    // Region sizes are thousandths of an inch, clamped to 100..17000: 8500 at 300 dpi gives 2550
    // pixels.
    s.nWidth = std::clamp(Number(SimXmlText(strTicket, "sca:ScanRegionWidth")), 100, 17000) * s.nDpi / 1000;
    s.nHeight = std::clamp(Number(SimXmlText(strTicket, "sca:ScanRegionHeight")), 100, 17000) * s.nDpi / 1000;
    s.bJpeg = SimXmlText(strTicket, "sca:Format") == "jfif";
    s.bColour = SimXmlText(strTicket, "sca:ColorProcessing") == "RGB24";
    const int nSheets = play.fault == SimFault::NoPaper ? 0 : play.nSheets;
    // Platen gives one page, ADFDuplex two per sheet, any other source one per sheet. The no-paper
    // fault leaves feeder jobs with zero pages, so their first retrieve fails.
    s.nPagesLeft = strSource == "Platen" ? 1 : strSource == "ADFDuplex" ? 2 * nSheets : nSheets;
    s.nPagesSent = 0;
    s.bJammed = false;
    // The ticket and counts are already set, but no job is held.
    if (play.bMalformedJob)
        return "<?xml version=\"1.0\"?><SOAP-ENV:Envelope><wscn:CreateScanJobResponse><wscn:JobId>17</wscn:Jo";
    s.jobs.assign(1, "17");
    return Envelope("<wscn:CreateScanJobResponse><wscn:JobId>17</wscn:JobId>"
                    "<wscn:JobToken>urn:uuid:1c9b1f2a-5d0e-4b8e-9a47-3f1e6c2d8b90</wscn:JobToken>"
                    "</wscn:CreateScanJobResponse>");
}

bool SimFamilySoap::RetrieveImage(SimConnection &conn, const SimPlay &play)
{
    SimSoapState &s = *m_pState;
    if (s.nPagesLeft <= 0 || s.bJammed) {
        s.jobs.clear();   // the job is over
        return WriteHttpResponse(conn, 500, kXmlType, Fault("ClientErrorNoImagesAvailable", "NoImages"));
    }
    // nPage counts from 0 and nFaultPage from 1, so nFaultPage 1 hits the first image of the job.
    const int nPage = s.nPagesSent++;
    // The job is released as the last image is handed out, even if that image then faults.
    if (--s.nPagesLeft == 0)
        s.jobs.clear();   // every image handed out
    const bool bFault = play.nFaultPage == nPage + 1;
    if (bFault && play.fault == SimFault::Jam) {
        s.bJammed = true;
        return WriteHttpResponse(conn, 500, kXmlType, Fault("ServerErrorInternalError", "MediaJam"));
    }
    std::string strImage;
    if (s.bJpeg) {
        // Chart pages restart at 0 for each job. Rows are asked for in R,G,B order, unpadded, with
        // the width also passed as the padded width.
        const std::vector<uint8_t> jpeg = SimChartJpeg(nPage, s.nDpi, s.nWidth, s.nHeight, s.bColour, true, play.bTextChart);
        strImage.assign(jpeg.begin(), jpeg.end());
    } else {
        std::vector<uint8_t> rows;
        SimChartRows(rows, nPage, s.nDpi, s.nWidth, s.nWidth, 0, s.nHeight, s.bColour, true, play.bTextChart);
        strImage = Tiff(rows, s.nWidth, s.nHeight);
    }
    // Truncation halves the image bytes; the body is built afterwards, so its Content-Length
    // matches the shortened body.
    if (bFault && play.fault == SimFault::Truncated)
        strImage.resize(strImage.size() / 2);
    const std::string strBody = "--MIMEBoundary\r\nContent-Type: application/xop+xml\r\n\r\n" +
                                Envelope("<wscn:RetrieveImageResponse/>") +
                                "--MIMEBoundary\r\nContent-Type: application/binary\r\n\r\n" + strImage +
                                "\r\n--MIMEBoundary--\r\n";
    // The head announces the full length, but only half the body is written before the connection
    // drops, so the host sees a short read.
    if (bFault && play.fault == SimFault::Drop) {
        WriteHttpHead(conn, 200, "multipart/related; boundary=MIMEBoundary", strBody.size());
        conn.WriteAll(strBody.data(), strBody.size() / 2);
        conn.Drop();
        return false;
    }
    return WriteHttpResponse(conn, 200, "multipart/related; boundary=MIMEBoundary", strBody);
}
