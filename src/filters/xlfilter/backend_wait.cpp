#include "backend_wait.h"

#include <signal.h>
#include <sys/wait.h>

#include "dammy.h"
#include "rawdata2pcl.h"
#include "velora_common.h"

namespace {

// Only wakes sigsuspend when a child ends.
void on_child(int) {}

void pass_on_cancel(pid_t backend)
{
    g_dammy_end = true;
    if (backend > 0)
        kill(backend, SIGTERM);
    job_canceled = 0;
}

} // namespace

int wait_for_backend(pid_t backend)
{
    struct sigaction child {};
    child.sa_handler = on_child;
    sigemptyset(&child.sa_mask);
    child.sa_flags = SA_NOCLDSTOP | SA_RESTART;
    sigaction(SIGCHLD, &child, nullptr);

    // A cancel and a child's end are let in only inside sigsuspend, so that
    // neither slips in between the look at the flag and the sleep.
    sigset_t wake, old;
    sigemptyset(&wake);
    sigaddset(&wake, SIGCHLD);
    sigaddset(&wake, SIGTERM);
    sigprocmask(SIG_BLOCK, &wake, &old);
    int status = 1;
    for (;;) {
        if (job_canceled)
            pass_on_cancel(backend);
        int wstatus = 0;
        pid_t pid = waitpid(-1, &wstatus, WNOHANG);
        if (pid > 0) {
            status = report_wait_status(pid, pid == backend ? "kest-xlbackend" : "unknown process",
                                        wstatus);
            break;
        }
        if (pid < 0)
            break;
        sigsuspend(&old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    return status;
}
