#include "cancel_grace.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_cancelled = 0;

// Async-signal-safe: the default action of SIGTERM ends the process. The
// signal is unblocked first, since a handler may run with it blocked.
void end_by_sigterm()
{
    signal(SIGTERM, SIG_DFL);
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &term, nullptr);
    raise(SIGTERM);
    _exit(128 + SIGTERM);
}

void on_sigterm(int)
{
    if (g_cancelled)
        return;
    g_cancelled = 1;
    alarm(kCancelGraceSeconds);
}

void on_grace_over(int)
{
    static const char msg[] = "DEBUG: kest-xlbackend: the stream did not end after the cancel.\n";
    ssize_t ignored = write(STDERR_FILENO, msg, sizeof msg - 1);
    (void)ignored;
    end_by_sigterm();
}

void install(int sig, void (*handler)(int))
{
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a read or write the signal interrupts returns, and the
    // copy loop tries it again, so that a handler that is run late (as
    // under ThreadSanitizer) still runs before the next wait.
    sigaction(sig, &sa, nullptr);
}

} // namespace

void defer_sigterm()
{
    install(SIGALRM, on_grace_over);
    install(SIGTERM, on_sigterm);
}

void end_if_cancelled()
{
    if (!g_cancelled)
        return;
    fprintf(stderr, "DEBUG: kest-xlbackend: job cancelled after the whole stream was passed on.\n");
    end_by_sigterm();
}
