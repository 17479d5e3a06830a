// What code under test writes to a descriptor (standard output for the
// encoders' streams, standard error for log lines), caught in a temporary
// file and handed back.
#ifndef KEST_FD_CAPTURE_H
#define KEST_FD_CAPTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Catches `fd` from construction until bytes() or text(), or the end of the
// object's life; stdio buffers are flushed at both ends.
class FdCapture {
public:
    explicit FdCapture(int fd);
    ~FdCapture();
    FdCapture(const FdCapture &) = delete;
    FdCapture &operator=(const FdCapture &) = delete;

    // Stops catching and returns everything written meanwhile.
    std::vector<uint8_t> bytes();
    std::string text();

private:
    void restore();
    int fd_;
    int file_ = -1;
    int saved_ = -1;
};

// What `run` wrote to `fd`.
std::vector<uint8_t> capture_fd(int fd, const std::function<void()> &run);
inline std::vector<uint8_t> capture_stdout(const std::function<void()> &run) { return capture_fd(1, run); }

// Standard output goes to the file `path` (e.g. "/dev/full") while `run` runs.
void with_stdout_on(const std::string &path, const std::function<void()> &run);

#endif
