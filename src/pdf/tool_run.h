/* Runs the outside PDF tools (pdftopdf, Ghostscript, the scaling script) as
 * child processes with an argument vector: no shell ever sees job text. */
#ifndef VELORA_TOOL_RUN_H
#define VELORA_TOOL_RUN_H

#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `path` with the NULL-terminated `argv` and waits for it. The child's
 * standard input is `in_fd` and its standard output `out_fd` (-1: /dev/null);
 * standard error stays the CUPS log. `name` names the tool in log lines.
 * Returns the verdict of report_wait_status (0 when the tool exited with 0),
 * or -1 when it could not be started or waited for. */
int velora_run_tool(const char *path, const char *const argv[], int in_fd, int out_fd,
                    const char *name);

/* As velora_run_tool, with the child's standard output collected into a
 * malloc'd NUL-terminated buffer returned in `*out` (length in `*out_len`).
 * The caller frees `*out`; it is NULL when the result is -1. */
int velora_run_tool_capture(const char *path, const char *const argv[], const char *name,
                            char **out, size_t *out_len);

/* Cancels the job's tools: the running one (with everything it started)
 * gets SIGTERM, and no further tool starts. Async-signal-safe: meant for
 * the filter's SIGTERM handler. */
void velora_cancel_tools(void);

/* True once velora_cancel_tools was called. */
bool velora_tools_cancelled(void);

#ifdef __cplusplus
}
#endif

#endif
