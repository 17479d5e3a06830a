/*
 * Names the protocol drivers for logs and binds each driver to the factory that builds its family
 * object for a job.
 */
#include "scanfamily.h"

#include "family_c.h"
#include "family_fennoa3.h"
#include "family_jotta.h"
#include "family_k.h"
#include "family_l.h"
#include "family_l_rgb.h"
#include "family_m.h"
#include "family_net_l_a4.h"
#include "family_soap.h"
#include "scanobj.h"

const char *ScanDriverName(ScanDriver driver)
{
    switch (driver) {
    case ScanDriver::M: return "Scan_M";
    case ScanDriver::C: return "Scan_C";
    case ScanDriver::L: return "Scan_L";
    case ScanDriver::L_RGB: return "Scan_L_RGB";
    case ScanDriver::K: return "Scan_K";
    case ScanDriver::Net_L: return "Scan_Net_L";
    case ScanDriver::Net_L_A4: return "Scan_Net_L_A4";
    case ScanDriver::FennoA3: return "Scan_FennoA3";
    case ScanDriver::jotta: return "Scan_jotta";
    }
    // Reached only for a value outside the enum's named drivers, since each named one returns
    // above.
    return "Scan_?";
}

// One line per protocol family; a driver without a line ends its jobs with
// ScanStatus_Error_Param.
void RegisterBuiltinFamilies(ScanObj &scan)
{
    // Each factory builds a new object per call, so no protocol state carries over from one job to
    // the next. Net_L is served by the SOAP family class and Net_L_A4 by a class of its own.
    scan.RegisterFamily(ScanDriver::C, [] { return std::make_unique<ScanFamilyC>(); });
    scan.RegisterFamily(ScanDriver::K, [] { return std::make_unique<ScanFamilyK>(); });
    scan.RegisterFamily(ScanDriver::M, [] { return std::make_unique<ScanFamilyM>(); });
    scan.RegisterFamily(ScanDriver::L, [] { return std::make_unique<ScanFamilyL>(); });
    scan.RegisterFamily(ScanDriver::L_RGB, [] { return std::make_unique<ScanFamilyLRgb>(); });
    scan.RegisterFamily(ScanDriver::FennoA3, [] { return std::make_unique<ScanFamilyFennoA3>(); });
    scan.RegisterFamily(ScanDriver::jotta, [] { return std::make_unique<ScanFamilyJotta>(); });
    scan.RegisterFamily(ScanDriver::Net_L, [] { return std::make_unique<ScanFamilySoap>(); });
    scan.RegisterFamily(ScanDriver::Net_L_A4, [] { return std::make_unique<ScanFamilyNetLA4>(); });
}
