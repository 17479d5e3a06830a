// Job-level PJL that kest-xlbackend puts in front of xlfilter's own PJL lines:
// the copies the device must make, a private hold for PIN print, and the job's
// name and user for the device's job list. The PCL XL bytes are not touched.
#ifndef KEST_PJL_JOB_H
#define KEST_PJL_JOB_H

#include <cstddef>
#include <string>

struct pjl_job {
    std::string title;   // job name (argument 3)
    std::string user;    // argument 2
    int copies = 1;      // copies the device itself must print (QTY), 1 = none
    std::string pin;     // digits of a PIN-print job, empty when none
};

// True when the job needs a PJL header of its own (copies or a hold).
bool pjl_job_needed(const pjl_job &job);

// The PJL lines, each ending in a line feed:
//   @PJL SET JOBNAME="..."   @PJL SET USERNAME="..."   @PJL SET QTY=n
//   @PJL SET HOLD=ON   @PJL SET HOLDTYPE=PRIVATE   @PJL SET HOLDKEY="digits"
// Texts lose quotes and control bytes and are cut to 80 bytes.
std::string pjl_job_lines(const pjl_job &job);

// The universal exit language that opens the stream; `masked` says whether it
// (and so the whole block) came masked with 0xA5. False when `data` does not
// start with it (the header is then not inserted).
bool pjl_stream_start(const unsigned char *data, size_t size, bool *masked);

// Length of the universal exit language.
constexpr size_t kPjlUelSize = 9;

#endif
