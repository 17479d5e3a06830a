/*
 * Looks up models in the supported-scanner table by exact name, by USB vendor and product id, or
 * by a name found inside a longer text. Each lookup walks the rows in order and stops at the row
 * whose model name is empty. Push support also needs the family's route entry to say its commands
 * are polled. The manual-entry list leaves out USB-only models.
 */
#include "scannertable.h"

#include <cstring>

#include "familytable.h"

namespace {
// Vendor id shared by every model row.
constexpr unsigned short kVid = 0x3b1e;
}

// Product data: the models this package drives.
const TScannerInfo g_ScannerInfo[] = {
    //  model            vid   pid  fam   in    out  src   A6     A3
    {"Kest SC-210",     kVid, 0x0301, 0, 0x82, 0x02, 0, false, false},
    {"Kest SC-220",     kVid, 0x0312, 0, 0x82, 0x02, 0, true,  false},
    {"Kest MF-312",     kVid, 0x0302, 1, 0x82, 0x02, 3, true,  false},
    {"Kest MF-318",     kVid, 0x0305, 1, 0x82, 0x02, 2, false, false},
    {"Kest LX-420",     kVid, 0x0303, 2, 0x82, 0x02, 2, false, false},
    {"Kest KB-530",     kVid, 0x0304, 3, 0x82, 0x02, 3, false, false},
    {"Kest LX-440C",    kVid, 0x030f, 4, 0x82, 0x02, 1, false, false},
    {"Kest LX-450C",    kVid, 0x0306, 5, 0x82, 0x02, 2, false, false},
    {"Kest LX-460C",    kVid, 0x0307, 6, 0x82, 0x02, 1, true,  false},
    {"Kest MF-715",     kVid, 0x0308, 7, 0x82, 0x02, 2, false, false},
    {"Kest FA-830",     kVid, 0x0309, 8, 0x82, 0x02, 2, false, true},
    {"Kest MF-925",     kVid, 0x030a, 9, 0x82, 0x02, 1, false, false},
    {"Kest MF-1020",    kVid, 0x030b, 10, 0x82, 0x02, 2, false, false},
    {"Kest MF-1025",    kVid, 0x030c, 10, 0x82, 0x02, 1, false, false},
    {"Kest MF-1030",    kVid, 0x0310, 10, 0x82, 0x02, 2, true,  false},
    {"Kest JT-1140",    kVid, 0x030d, 11, 0x82, 0x02, 2, false, true},
    {"Kest JT-1150",    kVid, 0x030e, 11, 0x82, 0x02, 3, true,  false},
    {"",                0,    0,      0, 0,    0,    0, false, false},
};

// Models that have no network connection although their family has one.
static const char *const kUsbOnlyModels[] = {"Kest SC-220"};

// Returns the first matching row, so when two rows match, the earlier one wins; rows after the
// empty-name row are never seen.
template <typename Match>
static const TScannerInfo *FindRow(Match match)
{
    for (const TScannerInfo &row : g_ScannerInfo) {
        if (row.szModel[0] == '\0')
            break;
        if (match(row))
            return &row;
    }
    return nullptr;
}

static const TScannerInfo *FindByName(const QString &strName)
{
    const QByteArray name = strName.toUtf8();
    // Compares the UTF-8 bytes exactly, so a name differing only in case or spacing does not
    // match.
    return FindRow([&](const TScannerInfo &row) { return name == row.szModel; });
}

static const TScannerInfo *FindById(unsigned short wVid, unsigned short wPid)
{
    return FindRow([&](const TScannerInfo &row) { return row.wVid == wVid && row.wPid == wPid; });
}

bool isSuportScanner(const QString &strName)
{
    return FindByName(strName) != nullptr;
}

bool isSuportScanner(unsigned short wVid, unsigned short wPid)
{
    return FindById(wVid, wPid) != nullptr;
}

bool isSuportPushScan(unsigned short wVid, unsigned short wPid)
{
    const TScannerInfo *row = FindById(wVid, wPid);
    // Both must hold: an id missing from the table gives false without consulting the family
    // routes.
    return row && FamilyRoute(row->nFamily).bPushPolled;
}

QString isSuportScanner_L(const QString &strText)
{
    // When several model names occur in the text, the one listed earlier in the table is returned.
    const TScannerInfo *row = FindRow([&](const TScannerInfo &r) {
        return strText.contains(QString::fromUtf8(r.szModel), Qt::CaseSensitive);
    });
    return row ? QString::fromUtf8(row->szModel) : QString();
}

bool GetScannerInfo(const QString &strName, TScannerInfo &info)
{
    // Zeroed first, so on a miss the caller gets all-zero ids and false flags rather than stale
    // data.
    std::memset(&info, 0, sizeof(info));
    const TScannerInfo *row = FindByName(strName);
    if (!row)
        return false;
    info = *row;
    return true;
}

QString GetScannerName(unsigned short wVid, unsigned short wPid)
{
    const TScannerInfo *row = FindById(wVid, wPid);
    return row ? QString::fromUtf8(row->szModel) : QString();
}

QStringList GetManualEntryModels()
{
    QStringList models;
    for (const TScannerInfo &row : g_ScannerInfo) {
        if (row.szModel[0] == '\0')
            break;
        // Family 3 is USB-only as a whole, so the KB-530 row is dropped. The SC-220 is family 0
        // and is dropped only because kUsbOnlyModels names it.
        bool bUsbOnly = row.nFamily == 3;
        for (const char *pszModel : kUsbOnlyModels)
            bUsbOnly = bUsbOnly || std::strcmp(pszModel, row.szModel) == 0;
        if (!bUsbOnly)
            models << QString::fromUtf8(row.szModel);
    }
    return models;
}
