/*
 * Minimal HTTP/1.1 helpers for the simulators. They read a request head byte by byte and then a
 * body of its Content-Length, and write a status head with Connection: close plus an optional
 * body. They also find an element's text in XML, or a flat value in JSON, by plain substring
 * search.
 */
#include "sim_http.h"

#include <cstdlib>
#include <strings.h>

#include "sim_connection.h"

namespace {
constexpr size_t kMaxHead = 16 * 1024;
constexpr size_t kMaxBody = 1024 * 1024;
} // namespace

bool ReadHttpRequest(SimConnection &conn, SimHttpRequest &request)
{
    std::string strHead;
    char c = 0;
    // Reading one byte at a time stops right at the blank line and leaves the body unread. A head
    // that reaches 16 KiB ends the loop and is parsed as it stands.
    while (strHead.size() < kMaxHead && strHead.find("\r\n\r\n") == std::string::npos) {
        if (!conn.ReadExact(&c, 1))
            return false;
        strHead += c;
    }
    // The first two spaces of the request line bound the method and the path.
    const size_t nSpace = strHead.find(' ');
    const size_t nSpace2 = strHead.find(' ', nSpace + 1);
    if (nSpace == std::string::npos || nSpace2 == std::string::npos)
        return false;
    request.strMethod = strHead.substr(0, nSpace);
    request.strPath = strHead.substr(nSpace + 1, nSpace2 - nSpace - 1);
    size_t nLength = 0;
    // Each line after a CRLF is checked case-insensitively. The last Content-Length wins, and none
    // means an empty body.
    for (size_t nLine = strHead.find("\r\n"); nLine != std::string::npos; nLine = strHead.find("\r\n", nLine + 2)) {
        static const char kField[] = "content-length:";
        if (strncasecmp(strHead.c_str() + nLine + 2, kField, sizeof(kField) - 1) == 0)
            nLength = std::strtoul(strHead.c_str() + nLine + 2 + sizeof(kField) - 1, nullptr, 10);
    }
    if (nLength > kMaxBody)
        return false;
    request.strBody.resize(nLength);
    return nLength == 0 || conn.ReadExact(&request.strBody[0], nLength);
}

bool WriteHttpHead(SimConnection &conn, int nStatus, const std::string &strContentType, size_t nLength)
{
    // Any status other than 200 or 500 gets the generic reason Error.
    const char *pszReason = nStatus == 200 ? "OK" : nStatus == 500 ? "Internal Server Error" : "Error";
    const std::string strHead = "HTTP/1.1 " + std::to_string(nStatus) + " " + pszReason +
                                "\r\nContent-Type: " + strContentType +
                                "\r\nContent-Length: " + std::to_string(nLength) + "\r\nConnection: close\r\n\r\n";
    return conn.WriteAll(strHead.data(), strHead.size());
}

bool WriteHttpResponse(SimConnection &conn, int nStatus, const std::string &strContentType, const std::string &strBody)
{
    return WriteHttpHead(conn, nStatus, strContentType, strBody.size()) && conn.WriteAll(strBody.data(), strBody.size());
}

std::string SimXmlText(const std::string &strXml, const std::string &strName)
{
    // Returns the text after the first tag starting with strName, up to the next closing tag: for
    // <a:W x="1">300</a:W> and name a:W it returns 300. If the element has children, the text
    // stops at the first inner closing tag.
    const size_t nAt = strXml.find("<" + strName);
    const size_t nStart = nAt == std::string::npos ? nAt : strXml.find('>', nAt);
    if (nStart == std::string::npos)
        return std::string();
    const size_t nEnd = strXml.find("</", nStart);
    return nEnd == std::string::npos ? std::string() : strXml.substr(nStart + 1, nEnd - nStart - 1);
}

std::string SimJsonValue(const std::string &strJson, const std::string &strName)
{
    // Skips spaces and an opening quote after "name":, then ends the value at a quote, comma,
    // newline or closing brace: {"tcpPort": 9100} gives 9100.
    const size_t nAt = strJson.find("\"" + strName + "\":");
    if (nAt == std::string::npos)
        return std::string();
    size_t nStart = strJson.find_first_not_of(" \"", nAt + strName.size() + 3);
    size_t nEnd = strJson.find_first_of("\",\n}", nStart);
    return nStart == std::string::npos ? std::string() : strJson.substr(nStart, nEnd - nStart);
}
