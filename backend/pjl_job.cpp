// Job-level PJL lines of kest-xlbackend (see pjl_job.h).
#include "pjl_job.h"

#include <cstring>

namespace {

// Nine bytes before the terminating NUL, the same as kPjlUelSize; the NUL is never compared.
constexpr char kUel[] = "\x1b%-12345X";
constexpr unsigned char kMask = 0xA5;
constexpr size_t kTextMax = 80;

// A quote would end the PJL string and a line feed the command: neither may
// come from the job's texts.
std::string pjl_text(const std::string &in)
{
    std::string out;
    for (unsigned char c : in) {
        // The length cap is checked before each append and dropped bytes do not count towards it,
        // so the result holds at most 80 kept bytes.
        if (out.size() >= kTextMax)
            break;
        // For example, the title Q3 "report" followed by a line feed becomes Q3 report.
        if (c < 0x20 || c == 0x7f || c == '"')
            continue;
        out += static_cast<char>(c);
    }
    return out;
}

} // namespace

bool pjl_job_needed(const pjl_job &job)
{
    return job.copies > 1 || !job.pin.empty();
}

std::string pjl_job_lines(const pjl_job &job)
{
    std::string s = "@PJL SET JOBNAME=\"" + pjl_text(job.title) + "\"\n";
    s += "@PJL SET USERNAME=\"" + pjl_text(job.user) + "\"\n";
    if (job.copies > 1)
        s += "@PJL SET QTY=" + std::to_string(job.copies) + "\n";
    if (!job.pin.empty()) {
        s += "@PJL SET HOLD=ON\n@PJL SET HOLDTYPE=PRIVATE\n";
        s += "@PJL SET HOLDKEY=\"" + pjl_text(job.pin) + "\"\n";
    }
    return s;
}

bool pjl_stream_start(const unsigned char *data, size_t size, bool *masked)
{
    // Fewer than nine bytes can never hold the opening, so the caller either passes them through
    // or refuses a PIN job.
    if (size < kPjlUelSize)
        return false;
    // Both forms are compared byte by byte; the first masked byte would be 0x1B ^ 0xA5 = 0xBE.
    bool plain = true, xored = true;
    for (size_t i = 0; i < kPjlUelSize; ++i) {
        unsigned char want = static_cast<unsigned char>(kUel[i]);
        plain = plain && data[i] == want;
        xored = xored && data[i] == (want ^ kMask);
    }
    *masked = xored && !plain;
    return plain || xored;
}
