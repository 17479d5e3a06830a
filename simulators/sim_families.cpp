/*
 * Maps family codes to factories that create one SimFamily per connection, with separate tables
 * for USB and for the network. Over the network several codes share the M protocol. The HTTP
 * families capture one state object created when the factory is made, so all connections served by
 * one factory share device state. Unknown codes give a null factory.
 */
#include "sim_family.h"

#include "sim_family_c.h"
#include "sim_family_jotta.h"
#include "sim_family_k.h"
#include "sim_family_l.h"
#include "sim_family_m.h"
#include "sim_family_net_l.h"
#include "sim_family_soap.h"

#include <chrono>
#include <thread>

namespace {
// Codes 1 and 7 to 10 all map to SimFamilyM, and 4 to 6 all map to SimFamilyLRgb.
SimFamilyFactory UsbFamilyFactoryOf(int nFamily)
{
    switch (nFamily) {
    case 0:
        return [] { return std::make_unique<SimFamilyC>(); };
    case 1: case 7: case 8: case 9: case 10:
        return [] { return std::make_unique<SimFamilyM>(); };
    case 2:
        return [] { return std::make_unique<SimFamilyL>(); };
    case 3:
        return [] { return std::make_unique<SimFamilyK>(); };
    case 4: case 5: case 6:
        return [] { return std::make_unique<SimFamilyLRgb>(); };
    case 11:
        return [] { return std::make_unique<SimFamilyJotta>(); };
    default:
        return nullptr;
    }
}
} // namespace

// One case per family the simulator speaks.
SimFamilyFactory SimFamilyFactoryOf(int nFamily, bool bUsb)
{
    if (bUsb)
        return UsbFamilyFactoryOf(nFamily);
    switch (nFamily) {
    case 0: case 1: case 3: case 7: case 8: case 9: case 10:   // over the network
        return [] { return std::make_unique<SimFamilyM>(); };
    case 2: case 4: case 6: {
        // The state is created once per SimFamilyFactoryOf call and shared by every object the
        // lambda creates.
        auto pState = std::make_shared<SimSoapState>();
        return [pState] { return std::make_unique<SimFamilySoap>(pState); };
    }
    case 5: {
        auto pState = std::make_shared<SimNetLState>();
        return [pState] { return std::make_unique<SimFamilyNetL>(pState); };
    }
    case 11:
        return [] { return std::make_unique<SimFamilyJotta>(); };
    default:
        return nullptr;
    }
}

// Sleeps in 10 ms steps and asks bStopped before each one, so a stop is noticed within about 10
// ms. With nMs of 0 or less it returns true at once without asking.
bool SimWaitForUser(int nMs, const std::function<bool()> &bStopped)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
    while (std::chrono::steady_clock::now() < tEnd) {
        if (bStopped())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
