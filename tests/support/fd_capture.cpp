/*
 * Redirects a descriptor into an unlinked temporary file and reads it back. The constructor keeps
 * a duplicate of the descriptor and points it at the file. restore() puts the duplicate back once.
 * bytes() restores before reading, so the destructor then only closes the file.
 */
#include "fd_capture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace {

void flush_stdio()
{
    std::fflush(stdout);
    std::fflush(stderr);
}

// A descriptor of a fresh temporary file that is gone once closed.
int anonymous_file()
{
    const char *tmp = getenv("TMPDIR");
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/kest-capture-XXXXXX";
    int fd = mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("no temporary file for a capture");
    // With its name removed at once, the file lives only as long as its descriptors.
    unlink(name.c_str());
    return fd;
}

} // namespace

FdCapture::FdCapture(int fd) : fd_(fd), file_(anonymous_file())
{
    // Flushing before each switch keeps buffered stdio output on the side it was written for.
    flush_stdio();
    saved_ = dup(fd_);
    dup2(file_, fd_);
}

FdCapture::~FdCapture()
{
    restore();
    close(file_);
}

void FdCapture::restore()
{
    // saved_ becomes -1 after the first restore, so later calls do nothing.
    if (saved_ < 0)
        return;
    flush_stdio();
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
}

std::vector<uint8_t> FdCapture::bytes()
{
    restore();
    std::vector<uint8_t> out;
    uint8_t block[65536];
    ssize_t n;
    // pread starts at offset 0 without moving the shared file position, which the captured writes
    // left at the end.
    for (off_t at = 0; (n = pread(file_, block, sizeof block, at)) > 0; at += n)
        out.insert(out.end(), block, block + n);
    return out;
}

std::string FdCapture::text()
{
    const std::vector<uint8_t> b = bytes();
    return std::string(b.begin(), b.end());
}

std::vector<uint8_t> capture_fd(int fd, const std::function<void()> &run)
{
    FdCapture capture(fd);
    run();
    return capture.bytes();
}

void with_stdout_on(const std::string &path, const std::function<void()> &run)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    flush_stdio();
    int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    // Standard output now holds its own duplicate, so the opened descriptor is no longer needed.
    close(fd);
    run();
    flush_stdio();
    dup2(saved, STDOUT_FILENO);
    close(saved);
}
