// The PXM page stream of the simulated L devices: per page a PNM header and
// the chart's rows in "BLOCK=nBYTES\n" blocks, "NEWFILE" between pages and
// "JOBDONE" at the end, with the page faults of the play.
#pragma once

#include <functional>
#include <string>

#include "sim_family.h"

enum class SimPxmEnd {
    Done,        // "JOBDONE" sent
    Cancelled,   // the host asked to stop; "JOBCANCEL" sent
    Cut,         // the stream stops here: a failed send, or the play's drop
};

// Sends the pages that the JSON start request strStart asks for through
// send. bForged: black pages (an intruder's stream). cancelled is asked
// between blocks whether the host wants the job to stop.
SimPxmEnd SimSendPxmJob(const SimPlay &play, const std::string &strStart, bool bForged,
                        const std::function<bool(const std::string &)> &send,
                        const std::function<bool()> &cancelled);
