#include "stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace gdi {

static void redirected(int fd, const std::function<void()> &run)
{
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    run();
    fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
}

std::vector<uint8_t> captureStdout(const std::function<void()> &run)
{
    char name[] = "/tmp/gdi_stdout_XXXXXX";
    int fd = mkstemp(name);
    std::vector<uint8_t> out;
    if (fd < 0)
        return out;
    unlink(name);
    redirected(fd, run);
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
    if (fd < 0)
        return;
    redirected(fd, run);
    close(fd);
}

} // namespace gdi
