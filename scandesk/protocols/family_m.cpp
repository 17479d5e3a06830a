#include "family_m.h"

#include "logging.h"
#include "scanobj.h"
#include "uitext.h"

void ScanFamilyM::Run(ScanObj &scan)
{
    scan.strLog.clear();
    scan.bCancel = false;
    scan.bConnected = true;
    const int nSource = FindUiText(scan.strSource, {11, 141, 13, 38});
    m_bFeeder = nSource != 11 && nSource != 141;
    m_bAlternate = scan.nFamily == 7 && nSource == 13;
    // The device scans the fronts, then (after message 27) the backs in
    // reverse order; the page names interleave them.
    scan.bManualDuplex = nSource == 38;
    scan.nManualDuplexPages = 0;
    scan.ReportStatus(ScanStatus_Start);
    if (scan.nFamily == 7 || scan.nFamily == 9)
        scan.ReportStatus(ScanStatus_ProgressRange, 0);
    scan.clearRemainData();

    m_nState = Msg_LockScanResource;
    m_bDone = false;
    int r = ScanStatus_OK;
    m_bTurnWait = false;
    while (!m_bDone) {
        r = BeforeStep(scan);
        if (r == ScanStatus_OK && m_bTurnWait) {
            // Between the pages of the front pass and before the backs the
            // device may wait for the user as long as turning the stack
            // takes: wait until it goes on or the user stops.
            r = scan.WaitForDevice();
            if (r == ScanStatus_Error_Cancel) {
                EndTurnWait(scan);   // the next step sends the stop; its answer comes within the read time-out
                continue;
            }
        }
        if (r == ScanStatus_OK)
            r = Step(scan);
        if (r != ScanStatus_OK) {
            ErrorExit(scan, r);
            return;
        }
    }
}

int ScanFamilyM::Step(ScanObj &scan)
{
    unsigned nMsg = m_nState;
    int r = ScanStatus_OK;
    switch (m_nState) {
    case Msg_LockScanResource:
    case Msg_AdfIsPaperPresent:
    case Msg_SetDefaultScanJobSettings:
    case Msg_GetScanJobSettings:
    case Msg_SetScanJobSettings:
    case Msg_StartScanJob:
        return SetUpStep(scan, m_nState, m_bFeeder, 1);
    case Msg_StartJob:
        r = GetRespond(scan, nMsg);
        m_nState = Msg_StartSheet;
        return r == ScanStatus_OK ? GetJobSetting(scan, m_header.DataLength, m_settings) : r;
    case Msg_StartSheet:
        m_nState = Msg_StartPage;
        return GetRespond(scan, nMsg);
    case Msg_StartPage:
        r = GetRespond(scan, nMsg);
        m_nState = Msg_ScanImageData;
        EndTurnWait(scan);
        return r == ScanStatus_OK ? StartPage(scan) : r;
    case Msg_ScanImageData:
        r = GetRespond(scan, nMsg);
        m_nState = Msg_Unknow;
        return r == ScanStatus_OK ? GetImageData(scan, m_header) : r;
    case Msg_Unknow:
        return AnyMessage(scan);
    case Msg_ReleaseScanResource:
        EndJob(scan);
        m_bDone = true;
        return ScanStatus_OK;
    case Msg_Abortscanjob:
        return ScanStatus_Error_DeviceAbort;
    default:
        // A message without a rule of its own: wait for the next one.
        OutputString(QStringLiteral("Scan_M: no rule for %1").arg(scan.GetMsgName(static_cast<int>(m_nState))));
        m_nState = Msg_Unknow;
        return ScanStatus_OK;
    }
}

int ScanFamilyM::AnyMessage(ScanObj &scan)
{
    unsigned nMsg = Msg_Unknow;
    const int r = GetRespond(scan, nMsg);
    if (r != ScanStatus_OK)
        return r;
    OutputString(QStringLiteral("Scan_M: received %1").arg(scan.GetMsgName(static_cast<int>(nMsg))));
    switch (nMsg) {
    case Msg_ScanImageData:
        return GetImageData(scan, m_header);
    case Msg_StartSheet:
        m_nState = Msg_StartPage;
        return ScanStatus_OK;
    case Msg_EndJob:
        scan.strLogResult = GetString(180);
        m_nState = Msg_ReleaseScanResource;
        return ScanStatus_OK;
    case Msg_EndSheet:
        return ScanStatus_OK;
    case Msg_EndPage:
        if (!scan.m_CurSaveFile.isOpen())
            return ScanStatus_Error_Interrupt;   // no page was started
        scan.CloseDataFile();
        scan.DataHandle();
        // A front page of manual duplex: the next one may come only once
        // the user has turned the stack.
        m_bTurnWait = scan.bManualDuplex && scan.nManualDuplexPages == 0;
        if (m_bAlternate)
            scan.scanInfo.bRotate180 = !scan.scanInfo.bRotate180;
        return ScanStatus_OK;
    case Msg_NextIsBackSide:
        if (scan.bManualDuplex && scan.nManualDuplexPages == 0) {
            scan.nManualDuplexPages = g_nFileIndex - 1;
            // The backs come once the user has turned the stack.
            scan.ShowDuplexWaitDlg();
            m_bTurnWait = true;
        }
        if (scan.bFlipBack)
            scan.scanInfo.bRotate180 = true;
        return ScanStatus_OK;
    case Msg_WaitNextSheet:
        m_nState = Msg_StartSheet;
        return ScanStatus_OK;
    default:
        m_nState = nMsg;
        return ScanStatus_OK;
    }
}

void ScanFamilyM::EndTurnWait(ScanObj &scan)
{
    m_bTurnWait = false;
    scan.HideDuplexWaitDlg();
}
