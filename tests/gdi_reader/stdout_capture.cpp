/*
 * Points a descriptor at a file while a callback runs and restores it afterwards; captureFd uses
 * an unlinked temporary file and reads back what was written. Both C streams are flushed on each
 * side of the swap, so buffered output lands on the correct side.
 */
#include "stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gdi {

static void redirected(int target, int fd, const std::function<void()> &run)
{
    fflush(stdout);
    fflush(stderr);
    // Keeps the original target so it can be put back after run.
    int saved = dup(target);
    dup2(fd, target);
    run();
    fflush(stdout);
    fflush(stderr);
    dup2(saved, target);
    close(saved);
}

std::vector<uint8_t> captureStdout(const std::function<void()> &run)
{
    return captureFd(STDOUT_FILENO, run);
}

std::vector<uint8_t> captureFd(int target, const std::function<void()> &run)
{
    char name[] = "/tmp/gdi_stdout_XXXXXX";
    int fd = mkstemp(name);
    std::vector<uint8_t> out;
    // If the temporary file can't be made, run is never called and the result is empty.
    if (fd < 0)
        return out;
    // Unlinked at once, so the file disappears when fd is closed.
    unlink(name);
    redirected(target, fd, run);
    lseek(fd, 0, SEEK_SET);
    uint8_t buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.insert(out.end(), buf, buf + n);
    close(fd);
    return out;
}

void withStdoutOn(const std::string &path, const std::function<void()> &run)
{
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    // As with captureFd, a failed open means run is not called at all.
    if (fd < 0)
        return;
    redirected(STDOUT_FILENO, fd, run);
    close(fd);
}

} // namespace gdi
