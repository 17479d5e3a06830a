// The device side of a scan protocol family. The simulator creates one object
// per accepted connection and runs Serve on a thread of its own; Serve plays
// the device until the host is done or the script ends.
#pragma once

#include <functional>
#include <memory>
#include <string>

class SimConnection;

// What a family needs to know about the simulated device.
struct SimDevice {
    std::string strModel;
    int nFamily;
};

class SimFamily {
public:
    virtual ~SimFamily() = default;
    virtual void Serve(SimConnection &conn, const SimDevice &device) = 0;
};

using SimFamilyFactory = std::function<std::unique_ptr<SimFamily>()>;

// The device side of the given family code, or null when the simulator does
// not speak it yet (see sim_families.cpp).
std::unique_ptr<SimFamily> CreateSimFamily(int nFamily);
