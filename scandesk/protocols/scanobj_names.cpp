// The message and device-status vocabularies used by every protocol log.
#include "familytable.h"
#include "scanobj.h"

namespace {
// One row of a name table: a code and the name written for it in logs.
struct TName {
    int nCode;
    const char *pszName;
};

// The L vocabulary numbers its messages its own way; e.g. code 2 names image data here but the
// start of a scan job in the common table.
const TName kMsgNamesL[] = {
    {1, "Msg_StartScanJob_L"}, {2, "Msg_ScanImageData_L"}, {3, "Msg_GetAttribute_L"},
    {4, "Msg_QueryStatus_L"}, {5, "Msg_SetScanJobSettings_L"}, {6, "Msg_LockScanResource_L"},
    {10, "Msg_GetPaperSize_L"}, {15, "Msg_CancelScanJob_L"}, {0xFFF6, "Msg_ReleaseScanResource_L"},
};

// Code 255 lies far from the other K codes and is still found, because lookups compare codes
// rather than index into the table.
const TName kMsgNamesK[] = {
    {1, "Msg_LockScanResource_K"}, {2, "Msg_CheckInterfaceVersion_K"}, {3, "Msg_UnLockScanResource_K"},
    {4, "Msg_Inquiry_K"}, {13, "Msg_GetPaperDetected_K"}, {14, "Msg_GetConfig_K"},
    {15, "Msg_SetConfig_K"}, {16, "Msg_CreateCamera_K"}, {17, "Msg_WindowAdd_K"},
    {18, "Msg_SetWindowOrder_K"}, {19, "Msg_ScanBegin_K"}, {20, "Msg_RequestHeader_K"},
    {21, "Msg_ScanRequestStop_K"}, {22, "Msg_ScanEnd_K"}, {255, "Msg_RequestImage_K"},
};

// Besides the common messages, this table holds the names ending in _C and the two driver states
// Msg_Unknow and Msg_Error.
const TName kMsgNames[] = {
    {0, "Msg_LockScanResource"}, {1, "Msg_ReleaseScanResource"}, {2, "Msg_StartScanJob"},
    {3, "Msg_CancelScanJob"}, {4, "Msg_Abortscanjob"}, {5, "Msg_ScanImageData"},
    {6, "Msg_GetScanJobSettings"}, {7, "Msg_SetScanJobSettings"}, {8, "Msg_SetDefaultScanJobSettings"},
    {9, "Msg_StartJob"}, {10, "Msg_StartSheet"}, {11, "Msg_StartPage"}, {12, "Msg_EndJob"},
    {13, "Msg_EndSheet"}, {14, "Msg_EndPage"}, {15, "Msg_AdfIsPaperPresent"},
    {32, "Msg_LockScanResource_C"}, {33, "Msg_SetScanJobSettings_C"}, {34, "Msg_Abortscanjob_C"},
    {46, "Msg_SetJobInformation"}, {48, "Msg_ReleaseScanResource_C"}, {83, "Msg_ScanStatus_C"},
    {84, "Msg_ScanImageData_C"}, {0xFF00, "Msg_Unknow"}, {0xFF01, "Msg_Error"},
};

const TName kStatusNames[] = {
    {0, "e_Success"}, {1, "e_Fail"}, {2, "e_Busy"}, {3, "e_CmdNotRecognized"},
    {4, "e_InvalidArg"}, {5, "e_AdfEmpty"}, {6, "e_AdfMisPick"}, {7, "e_AdfJam"},
};

// Linear search in which the first match wins; it returns null when the code is absent. The
// array-reference template lets one function take tables of any length.
template <size_t N>
const char *Lookup(const TName (&table)[N], int nCode)
{
    for (const TName &row : table) {
        if (row.nCode == nCode)
            return row.pszName;
    }
    return nullptr;
}
} // namespace

QString ScanObj::MsgNameOfFamily(int nFamilyCode, int nMsg)
{
    const char *pszName = nullptr;
    // The family code picks the table through FamilyRoute's vocabulary, so one number can name
    // different messages in different families.
    switch (FamilyRoute(nFamilyCode).vocabulary) {
    case MsgVocabulary::L:
        pszName = Lookup(kMsgNamesL, nMsg);
        break;
    case MsgVocabulary::K:
        pszName = Lookup(kMsgNamesK, nMsg);
        break;
    case MsgVocabulary::Common:
        pszName = Lookup(kMsgNames, nMsg);
        break;
    }
    // An unknown message still logs its number, e.g. "Msg = 99".
    return pszName ? QString::fromLatin1(pszName) : QStringLiteral("Msg = %1").arg(nMsg);
}

QString ScanObj::GetStatusName(int nStatus)
{
    const char *pszName = Lookup(kStatusNames, nStatus);
    // A status with no name logs its number, e.g. status 9 as "Status = 9".
    return pszName ? QString::fromLatin1(pszName) : QStringLiteral("Status = %1").arg(nStatus);
}
