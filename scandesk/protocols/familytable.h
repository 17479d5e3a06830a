// The protocol families by code (0-11): which driver runs a job over USB and
// over the network, how a network job reaches the device, which message names
// its logs use, and the transport details that vary by family. Every decision
// taken on a family code reads this table.
#pragma once

#include "scanfamily.h"

// How a network job of the family reaches the device.
enum class NetTransport {
    Stream,   // TCP stream to the scan port, through the job's Read and Write
    Http,     // HTTP requests of the family's own (SOAP or JSON)
};

// The message names of the family's logs (ScanObj::GetMsgName).
enum class MsgVocabulary { Common, L, K };

// What clearRemainData does before a USB job.
enum class UsbDrain {
    ReadOut,  // read stale input until the pipe is empty
    Reset,    // reset the device
};

struct TFamilyRoute {
    int nFamily;
    ScanDriver usbDriver;
    ScanDriver netDriver;
    NetTransport netTransport;
    MsgVocabulary vocabulary;
    bool bPushPolled;          // the push-scan monitor polls its devices
    UsbDrain drain;
    int nUsbReadChunk;         // largest bulk IN transfer of Read
    bool bJobClockReads;       // Read waits 3 s per transfer and a whole read at most 700 s
    bool bResetAltOnClose;     // select alternate setting 0 before releasing the interface
};

// The route of a family code; codes outside 0-11 take the route of 1.
const TFamilyRoute &FamilyRoute(int nFamily);
