// The HTTP side of the simulated web services: one request per connection
// (the hosts send "Connection: Close"), read and answered on a SimConnection.
#pragma once

#include <string>
#include <vector>

class SimConnection;

struct SimHttpRequest {
    std::string strMethod;
    std::string strPath;
    std::string strBody;
};

// Reads a request with a Content-Length body; false on a broken request.
bool ReadHttpRequest(SimConnection &conn, SimHttpRequest &request);
// Writes a whole response with its Content-Length and closes nothing.
bool WriteHttpResponse(SimConnection &conn, int nStatus, const std::string &strContentType, const std::string &strBody);
// Writes the head of a response that announces nLength body bytes.
bool WriteHttpHead(SimConnection &conn, int nStatus, const std::string &strContentType, size_t nLength);
// The text between "<name>" and the next "</", or empty.
std::string SimXmlText(const std::string &strXml, const std::string &strName);
// The text of a JSON member written as "name": value (quotes removed).
std::string SimJsonValue(const std::string &strJson, const std::string &strName);
