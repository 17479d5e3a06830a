/*
 * Builds test fixtures that each occupy descriptor 4 (CUPS_SC_FD) for an object's lifetime.
 * SideChannelStub puts one end of a local socket pair there and answers it from its own thread.
 * NotASideChannel puts a temporary regular file there. Both constructors keep whatever was on
 * descriptor 4 as a close-on-exec copy above 9, and both destructors put it back, or close
 * descriptor 4 when nothing was there.
 */
#include "side_channel_stub.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

SideChannelStub::SideChannelStub(cups_sc_status_t status, std::string device_id,
                                 std::chrono::milliseconds delay)
    : status_(status), device_id_(std::move(device_id)), delay_(delay)
{
    int fds[2];
    if (socketpair(AF_LOCAL, SOCK_STREAM, 0, fds) != 0)
        throw std::runtime_error("socketpair failed");
    // Move both ends clear of descriptor 4 first: it may have been free.
    int filter_end = fcntl(fds[0], F_DUPFD_CLOEXEC, 10);
    backend_fd_ = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[0]);
    close(fds[1]);
    // fcntl returns -1 when descriptor 4 was not open, and saved_fd4_ keeps that -1 so the
    // destructor closes descriptor 4 instead of restoring it.
    saved_fd4_ = fcntl(CUPS_SC_FD, F_DUPFD_CLOEXEC, 10);
    dup2(filter_end, CUPS_SC_FD);
    close(filter_end);
    thread_ = std::thread(&SideChannelStub::serve, this);
}

SideChannelStub::~SideChannelStub()
{
    // Shutting down the filter end makes the thread's recv return 0, which ends its loop so that
    // join can return.
    shutdown(CUPS_SC_FD, SHUT_RDWR);
    thread_.join();
    close(backend_fd_);
    if (saved_fd4_ >= 0) {
        dup2(saved_fd4_, CUPS_SC_FD);
        close(saved_fd4_);
    } else {
        close(CUPS_SC_FD);
    }
}

// Request and reply frames: command, status, 16-bit big-endian length, data.
void SideChannelStub::serve()
{
    unsigned char request[4 + 65536];
    // A read of fewer than 4 bytes ends the thread, and so does 0 at shutdown or an error.
    while (recv(backend_fd_, request, sizeof request, 0) >= 4) {
        // Counted before the delay, so requests() already includes a request whose caller gave up
        // waiting.
        requests_++;
        std::this_thread::sleep_for(delay_);
        // Example: a 300-byte device id gives the header command, status, 0x01, 0x2C, followed by
        // the 300 bytes.
        std::vector<unsigned char> reply = {request[0], (unsigned char)status_,
                                            (unsigned char)(device_id_.size() >> 8),
                                            (unsigned char)(device_id_.size() & 0xff)};
        reply.insert(reply.end(), device_id_.begin(), device_id_.end());
        if (send(backend_fd_, reply.data(), reply.size(), 0) < 0)
            return;
    }
}

NotASideChannel::NotASideChannel()
{
    char path[] = "/tmp/kest-fd4-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    path_ = path;
    int file_end = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    saved_fd4_ = fcntl(CUPS_SC_FD, F_DUPFD_CLOEXEC, 10);
    dup2(file_end, CUPS_SC_FD);
    close(file_end);
}

NotASideChannel::~NotASideChannel()
{
    if (saved_fd4_ >= 0) {
        dup2(saved_fd4_, CUPS_SC_FD);
        close(saved_fd4_);
    } else {
        close(CUPS_SC_FD);
    }
    unlink(path_.c_str());
}

long NotASideChannel::size() const
{
    struct stat st;
    // Lets a test check that nothing reached descriptor 4 because the file is still 0 bytes long;
    // gives -1 when the file cannot be stat'ed.
    return stat(path_.c_str(), &st) == 0 ? (long)st.st_size : -1;
}
