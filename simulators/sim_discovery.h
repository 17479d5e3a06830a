// The simulated device's answers to the host's discovery queries: a service
// location attribute reply and a multicast name-service answer, both naming
// the model.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using SimBytes = std::vector<uint8_t>;

// An SLP version 2 attribute request for the printer service.
bool IsSlpAttrRequest(const SimBytes &request);
// Attribute reply with the IEEE 1284 device id of the model ("MDL:...;").
SimBytes BuildSlpAttrReply(const SimBytes &request, const std::string &strModel);

// A name-service query asking for the network-scan or host-config service.
bool IsMdnsScanQuery(const SimBytes &query);
// Answer with a text record that carries the model name.
SimBytes BuildMdnsReply(const std::string &strModel);
