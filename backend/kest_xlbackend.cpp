// kest-xlbackend: the last program of xlfilter's pipeline. It receives the
// PCL XL stream on standard input and passes it to standard output, towards
// the CUPS backend; end of input is the end of the job.
//
// Arguments (fixed by xlfilter): queue, job id, user, title, copies, option
// string, device host address, three reserved words and the job's PIN code.
//
// When the device itself must make copies, or hold a PIN-print job, job-level
// PJL goes right after the stream's opening universal exit language, before
// xlfilter's own "@PJL SET RESOLUTION" and "@PJL ENTER LANGUAGE" lines (masked
// with 0xA5 like the rest of the block when the stream is masked):
//   @PJL SET JOBNAME="title"      job name and user for the device's job list
//   @PJL SET USERNAME="user"
//   @PJL SET QTY=n                the device prints the whole job n times
//   @PJL SET HOLD=ON              PIN print: the job waits at the device
//   @PJL SET HOLDTYPE=PRIVATE     until the PIN is entered there
//   @PJL SET HOLDKEY="digits"
// Quotes and control bytes never reach these lines. The PCL XL bytes are
// passed unchanged, and a job without copies or PIN passes byte for byte.
//
// Copies: the render already makes every copy when the queue's PPD offers
// "Collate" (page copies or a replay of the document) or asks for manual
// copies (the document holds them); only otherwise does the device get QTY.
//
// A cancel (SIGTERM) lets the stream already begun reach the device whole
// before the backend ends (cancel_grace.h).

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>

#include <fcntl.h>

#include <cups/ppd.h>

#include "cancel_grace.h"
#include "pjl_job.h"

namespace {

constexpr int kArgCount = 11;
constexpr int kPinIndex = 10;
constexpr size_t kLogTextMax = 2048;
constexpr long kMaxCopies = 999;

// Texts from the job (title, user, options) must not start a new log line:
// the scheduler reads "PAGE:", "STATE:" and the like at the start of a line.
void log_arg(int index, const char *value)
{
    char clean[kLogTextMax];
    size_t n = 0;
    for (const char *p = value; *p && n + 1 < sizeof clean; ++p)
        clean[n++] = (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f) ? '?' : *p;
    clean[n] = '\0';
    fprintf(stderr, "DEBUG: kest-xlbackend argv[%d]: \"%s\"\n", index, clean);
}

bool write_all(int fd, const char *data, size_t len)
{
    while (len > 0) {
        ssize_t n = write(fd, data, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

// The copies the device must make: those of argument 4 unless the stream
// already holds them (see the header comment).
int device_copies(const char *copies_arg)
{
    long n = strtol(copies_arg, nullptr, 10);
    if (n <= 1)
        return 1;
    const char *path = getenv("PPD");
    ppd_file_t *ppd = path && path[0] ? ppdOpenFile(path) : nullptr;
    if (!ppd)
        return static_cast<int>(n > kMaxCopies ? kMaxCopies : n);
    ppd_attr_t *manual = ppdFindAttr(ppd, "cupsManualCopies", nullptr);
    bool stream_has_copies = ppdFindOption(ppd, "Collate") != nullptr ||
                             (manual && manual->value && !strcasecmp(manual->value, "true"));
    ppdClose(ppd);
    if (stream_has_copies)
        return 1;
    return static_cast<int>(n > kMaxCopies ? kMaxCopies : n);
}

bool all_digits(const char *s)
{
    for (; *s; ++s)
        if (*s < '0' || *s > '9')
            return false;
    return true;
}

// Reads until `want` bytes are in or the input ends; -1 on a read error.
ssize_t read_at_least(char *buf, size_t size, size_t want)
{
    size_t have = 0;
    while (have < want && have < size) {
        ssize_t n = read(STDIN_FILENO, buf + have, size - have);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        have += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(have);
}

// The job's PJL lines inserted after the opening universal exit language of
// the first block. False only when a write fails; a PIN job whose stream has
// no PJL start is refused (it would print unheld).
bool write_first_block(const char *buf, size_t n, const pjl_job &job, bool *refused)
{
    *refused = false;
    if (!pjl_job_needed(job))
        return write_all(STDOUT_FILENO, buf, n);
    bool masked = false;
    const auto *bytes = reinterpret_cast<const unsigned char *>(buf);
    if (!pjl_stream_start(bytes, n, &masked)) {
        if (!job.pin.empty()) {
            *refused = true;
            return true;
        }
        fprintf(stderr, "DEBUG: kest-xlbackend: the stream has no PJL start; copies not set.\n");
        return write_all(STDOUT_FILENO, buf, n);
    }
    std::string lines = pjl_job_lines(job);
    if (masked)
        for (char &c : lines)
            c = static_cast<char>(c ^ 0xA5);
    fprintf(stderr, "DEBUG: kest-xlbackend job PJL: copies %d%s.\n", job.copies,
            job.pin.empty() ? "" : ", held for its PIN");
    return write_all(STDOUT_FILENO, buf, kPjlUelSize) &&
           write_all(STDOUT_FILENO, lines.data(), lines.size()) &&
           write_all(STDOUT_FILENO, buf + kPjlUelSize, n - kPjlUelSize);
}

} // namespace

int main(int argc, char *argv[])
{
    setbuf(stderr, nullptr);
    signal(SIGPIPE, SIG_IGN);
    defer_sigterm();

    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs("usage: kest-xlbackend JOB USER TITLE COPIES OPTIONS HOST RESERVED RESERVED RESERVED PIN\n"
              "The last program of xlfilter's pipeline (xlfilter starts it, named after the\n"
              "queue): passes the PCL XL stream from standard input to standard output, with\n"
              "the job's PJL for device copies and PIN printing in front of it.\n",
              stdout);
        return 0;
    }
    if (argc != kArgCount) {
        fprintf(stderr, "ERROR: kest-xlbackend expects %d arguments, got %d.\n", kArgCount - 1,
                argc - 1);
        return 1;
    }
    for (int i = 0; i < argc; ++i) {
        // The PIN unlocks the printed pages at the device: it never reaches a log.
        if (i == kPinIndex)
            fprintf(stderr, "DEBUG: kest-xlbackend argv[%d]: %s\n", i,
                    argv[i][0] ? "(PIN given)" : "(no PIN)");
        else
            log_arg(i, argv[i]);
    }

    pjl_job job;
    job.user = argv[2];
    job.title = argv[3];
    job.copies = device_copies(argv[4]);
    job.pin = argv[kPinIndex];
    if (!all_digits(argv[kPinIndex])) {
        fprintf(stderr, "ERROR: kest-xlbackend: the PIN code must consist of digits.\n");
        return 1;
    }

    // Blocks as large as xlfilter's pipe: one read and one write for each
    // megabyte of the stream.
    static char buf[1 << 20];
    ssize_t first = read_at_least(buf, sizeof buf, kPjlUelSize);
    if (first < 0) {
        fprintf(stderr, "ERROR: kest-xlbackend cannot read the print data: %s\n", strerror(errno));
        return 1;
    }
    bool refused = false;
    if (first > 0 && !write_first_block(buf, static_cast<size_t>(first), job, &refused)) {
        fprintf(stderr, "ERROR: kest-xlbackend cannot pass the print data on: %s\n",
                strerror(errno));
        return 1;
    }
    if (refused) {
        fprintf(stderr, "ERROR: kest-xlbackend: the PIN job's stream has no PJL start to hold it.\n");
        return 1;
    }
    unsigned long long total = static_cast<unsigned long long>(first);
    // The rest goes from the pipe to the output inside the kernel, where the
    // output takes it so (a pipe, file or socket), without a copy through
    // this process; else it is read and written.
    for (;;) {
        ssize_t n = splice(STDIN_FILENO, nullptr, STDOUT_FILENO, nullptr, sizeof buf, 0);
        if (n > 0) {
            total += static_cast<unsigned long long>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno == EINVAL)
            break;
        fprintf(stderr, "ERROR: kest-xlbackend cannot pass the print data on: %s\n", strerror(errno));
        return 1;
    }
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fprintf(stderr, "ERROR: kest-xlbackend cannot read the print data: %s\n",
                    strerror(errno));
            return 1;
        }
        if (!write_all(STDOUT_FILENO, buf, static_cast<size_t>(n))) {
            fprintf(stderr, "ERROR: kest-xlbackend cannot pass the print data on: %s\n",
                    strerror(errno));
            return 1;
        }
        total += static_cast<unsigned long long>(n);
    }
    fprintf(stderr, "DEBUG: kest-xlbackend passed %llu bytes.\n", total);
    end_if_cancelled();
    return 0;
}
