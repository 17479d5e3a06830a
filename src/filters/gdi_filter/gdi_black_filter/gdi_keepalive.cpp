/* The SIGALRM keep-alive of gdifilter. */
#include "gdi_keepalive.h"

#include "prnt.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Holds -1 until InitKeepAliveDevice runs. It is volatile sig_atomic_t because the signal handler
// reads it.
volatile sig_atomic_t g_deviceFd = -1;

/* Async-signal-safe: no stdio, one write. */
void SendDummyCommand(int)
{
    static const char zeros[2] = {0, 0};
    // Skips while a command group is open, so the two bytes never land inside one.
    if (g_ismiddlepage == 0 && g_deviceFd >= 0) {
        ssize_t ignored = write(g_deviceFd, zeros, sizeof zeros);
        (void)ignored;
    }
}

} // namespace

extern "C" int InitKeepAliveDevice(void)
{
    // With F_DUPFD_CLOEXEC and a minimum of 3, the copy sits at descriptor 3 or above, stays put
    // when standard output is redirected later, and is closed on exec.
    g_deviceFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    return g_deviceFd >= 0;
}

extern "C" int StartKeepAlive(void)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SendDummyCommand;
    sigemptyset(&sa.sa_mask);
    // SA_RESTART resumes system calls that the timer interrupts, instead of failing them with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    struct itimerval every10s;
    memset(&every10s, 0, sizeof every10s);
    every10s.it_interval.tv_sec = 10;
    every10s.it_value.tv_sec = 10;
    return sigaction(SIGALRM, &sa, nullptr) == 0 && setitimer(ITIMER_REAL, &every10s, nullptr) == 0;
}

extern "C" void StopKeepAlive(void)
{
    struct itimerval off;
    memset(&off, 0, sizeof off);
    setitimer(ITIMER_REAL, &off, nullptr);
}

extern "C" void EndCommandGroup(void)
{
    // The flush comes before the flag is cleared, so buffered command bytes reach the device
    // before the handler may write.
    fflush(stdout);
    g_ismiddlepage = 0;
}
