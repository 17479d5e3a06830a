// kest-xlbackend: the last program of xlfilter's pipeline. It receives the
// PCL XL stream on standard input and copies it unchanged to standard output,
// towards the CUPS backend; end of input is the end of the job.
//
// Arguments (fixed by xlfilter): queue, job id, user, title, copies, option
// string, device host address, three reserved words and the job's PIN code.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kArgCount = 11;
constexpr int kPinIndex = 10;
constexpr size_t kLogTextMax = 2048;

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

} // namespace

int main(int argc, char *argv[])
{
    setbuf(stderr, nullptr);
    signal(SIGPIPE, SIG_IGN);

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

    static char buf[65536];
    unsigned long long total = 0;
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
    return 0;
}
