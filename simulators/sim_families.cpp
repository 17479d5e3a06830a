#include "sim_family.h"

#include "sim_family_m.h"

// One case per family the simulator speaks.
std::unique_ptr<SimFamily> CreateSimFamily(int nFamily)
{
    switch (nFamily) {
    case 0: case 1: case 3: case 7: case 8: case 9: case 10:   // over the network
        return std::make_unique<SimFamilyM>();
    default:
        return nullptr;
    }
}
