#include "sim_family.h"

// One case per family the simulator speaks, e.g.
//   case 1: return std::make_unique<SimFamilyM>();
std::unique_ptr<SimFamily> CreateSimFamily(int nFamily)
{
    switch (nFamily) {
    default:
        return nullptr;
    }
}
