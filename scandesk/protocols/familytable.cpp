/*
 * Maps each family code to its route through a fixed table searched row by row; a code with no row
 * falls back to one fixed row. The short aliases below only keep the table's columns narrow and
 * aligned.
 */
#include "familytable.h"

namespace {
using D = ScanDriver;
constexpr NetTransport S = NetTransport::Stream;
constexpr NetTransport H = NetTransport::Http;
constexpr MsgVocabulary Mc = MsgVocabulary::Common;
constexpr MsgVocabulary Ml = MsgVocabulary::L;
constexpr MsgVocabulary Mk = MsgVocabulary::K;
constexpr UsbDrain Rd = UsbDrain::ReadOut;
constexpr UsbDrain Rs = UsbDrain::Reset;

// One row per code, with fields in the order of TFamilyRoute's members, so a new column has to go
// at the same place in the struct and in every row.
const TFamilyRoute kRoutes[] = {
    // code  USB         network      net  names push  drain chunk  clock  alt0
    {0,  D::C,        D::M,        S, Mc, true,  Rs, 4096,  false, true},
    {1,  D::M,        D::M,        S, Mc, true,  Rd, 4096,  false, true},
    {2,  D::L,        D::Net_L,    H, Ml, false, Rs, 4096,  false, true},
    {3,  D::K,        D::M,        S, Mk, false, Rs, 4096,  false, true},
    {4,  D::L_RGB,    D::Net_L,    H, Ml, false, Rs, 4096,  false, false},
    {5,  D::L_RGB,    D::Net_L_A4, H, Ml, false, Rs, 4096,  false, false},
    {6,  D::L_RGB,    D::Net_L,    H, Ml, false, Rs, 4096,  false, true},
    {7,  D::M,        D::M,        S, Mc, true,  Rd, 4096,  false, true},
    {8,  D::FennoA3,  D::FennoA3,  S, Mc, true,  Rd, 40960, false, true},
    {9,  D::M,        D::M,        S, Mc, true,  Rd, 4096,  false, true},
    {10, D::M,        D::M,        S, Mc, true,  Rd, 4096,  false, true},
    {11, D::jotta,    D::jotta,    S, Mc, true,  Rs, 40960, true,  true},
};
} // namespace

const TFamilyRoute &FamilyRoute(int nFamily)
{
    for (const TFamilyRoute &route : kRoutes) {
        if (route.nFamily == nFamily)
            return route;
    }
    // This indexes by position, not by code: it is the row with code 1 only while the rows keep
    // their present order.
    return kRoutes[1];
}
