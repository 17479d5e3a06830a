// How kest-xlbackend takes a cancel. The scheduler cancels a job by sending
// SIGTERM to the job's whole process group: xlfilter and this backend get it
// at the same moment. xlfilter then closes the stream it had begun (the open
// page, the session, the closing universal exit language), and those last
// bytes must still reach the device, or it is left inside a page. So SIGTERM
// here means "end once the input ends": the rest of the stream is passed on,
// bounded by a grace period in case the input never ends.
#ifndef KEST_CANCEL_GRACE_H
#define KEST_CANCEL_GRACE_H

// Seconds after a SIGTERM within which the process ends, input or not.
constexpr unsigned kCancelGraceSeconds = 5;

// Installs the SIGTERM handling above; call before anything is read.
void defer_sigterm();

// Call once the input was passed on: when a SIGTERM came, the process ends
// by that signal, so that the job still shows as cancelled. Returns otherwise.
void end_if_cancelled();

#endif
