// The end of a job: waiting for kest-xlbackend, and passing a cancel on to it.
#ifndef KEST_BACKEND_WAIT_H
#define KEST_BACKEND_WAIT_H

#include <sys/types.h>

// Waits until a child of the filter ends and reports how it ended
// (report_wait_status, under the backend's name when it is `backend`).
// A cancel (job_canceled) that came before the wait or comes during it
// ends the keep-alive thread and reaches the backend as SIGTERM, once; the
// backend still passes on the rest of the stream before it ends. The result
// is the report's, or 1 when there was no child to wait for. Signals must
// reach the calling thread: other threads of the filter block them.
int wait_for_backend(pid_t backend);

#endif
