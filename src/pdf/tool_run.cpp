#include "tool_run.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "velora_common.h"

namespace {

/* Set by a cancel (from a signal handler); the tool running then is
 * `g_running`, the leader of its own process group. */
volatile sig_atomic_t g_cancelled = 0;
volatile sig_atomic_t g_running = 0;

extern "C" char **environ;

/* Each tool gets a temporary folder of its own as TMPDIR, removed when
 * the tool has ended: a tool stopped by a cancel (Ghostscript under the
 * scaling script) cannot remove its own temporary files. */
struct ToolEnv {
    std::string tmpdir;
    std::string tmpvar;
    std::vector<char *> envp;
};

void make_tool_env(ToolEnv &env)
{
    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/velora-tool-XXXXXX";
    if (tmpl.size() < PATH_MAX && mkdtemp(&tmpl[0])) {
        env.tmpdir = tmpl;
        env.tmpvar = "TMPDIR=" + tmpl;
    }
    for (char **e = environ; e && *e; ++e)
        if (env.tmpdir.empty() || strncmp(*e, "TMPDIR=", 7) != 0)
            env.envp.push_back(*e);
    if (!env.tmpdir.empty())
        env.envp.push_back(&env.tmpvar[0]);
    env.envp.push_back(nullptr);
}

int remove_entry(const char *path, const struct stat *, int, struct FTW *)
{
    remove(path);
    return 0;
}

void remove_tool_env(const ToolEnv &env)
{
    if (!env.tmpdir.empty())
        nftw(env.tmpdir.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

/* Logs the command as one line, with control bytes of job text neutralised. */
void log_command(const char *name, const char *const argv[])
{
    std::string line;
    for (int i = 0; argv[i]; ++i) {
        if (i)
            line += ' ';
        line += argv[i];
    }
    std::string safe(line.size() + 1, '\0');
    kest_log_safe(line.c_str(), &safe[0], safe.size());
    fprintf(stderr, "DEBUG: %s command: %s\n", name, safe.c_str());
}

/* In the child: put `from` on `to` (or /dev/null for -1). */
bool redirect(int from, int to)
{
    if (from < 0) {
        from = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (from < 0)
            return false;
    }
    if (from == to)
        return fcntl(to, F_SETFD, 0) == 0;
    return dup2(from, to) >= 0;
}

[[noreturn]] void exec_child(const char *path, const char *const argv[], char *const envp[],
                             int in_fd, int out_fd)
{
    /* A group of its own, so that a cancel reaches whatever the tool starts
     * (the scaling script's Ghostscript) as well. */
    setpgid(0, 0);
    if (!redirect(in_fd, STDIN_FILENO) || !redirect(out_fd, STDOUT_FILENO))
        _exit(127);
    /* Descriptors of the parent (temporary files, pipes) are not the tool's. */
    closefrom(STDERR_FILENO + 1);
    signal(SIGPIPE, SIG_DFL);
    execve(path, const_cast<char *const *>(argv), envp);
    fprintf(stderr, "ERROR: %s execute failed.\n", argv[0]);
    _exit(127);
}

/* Waits for `pid`. A cancel stops the tool's whole process group; what
 * is left of the group once the tool is gone is killed. Returns the
 * report_wait_status verdict, or -1 (also for a cancelled tool). */
int wait_child(pid_t pid, const char *name)
{
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR)
        if (g_cancelled)
            kill(-pid, SIGTERM);
    g_running = 0;
    if (g_cancelled) {
        kill(-pid, SIGKILL);
        fprintf(stderr, "DEBUG: %s (PID %d) stopped: the job was canceled.\n", name, (int)pid);
        return -1;
    }
    if (r != pid) {
        fprintf(stderr, "ERROR: Wait filter %s (PID %d) failed.\n", name, (int)pid);
        return -1;
    }
    return report_wait_status(pid, name, status);
}

pid_t start(const char *path, const char *const argv[], int in_fd, int out_fd, const char *name,
            ToolEnv &env)
{
    if (!path || !argv || !argv[0])
        return -1;
    if (g_cancelled) {
        fprintf(stderr, "DEBUG: %s not started: the job was canceled.\n", name);
        return -1;
    }
    log_command(name, argv);
    fflush(stderr);
    make_tool_env(env);
    /* SIGTERM waits until the tool is known (so that a cancel reaches it),
     * and the child does not run the filter's handler before its exec. */
    sigset_t term, old;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    sigprocmask(SIG_BLOCK, &term, &old);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGTERM, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        exec_child(path, argv, env.envp.data(), in_fd, out_fd);
    }
    if (pid > 0) {
        setpgid(pid, pid);
        g_running = pid;
    }
    int fork_errno = errno;
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (pid < 0) {
        fprintf(stderr, "DEBUG: Unable to execute %s program: %s\n", name, strerror(fork_errno));
        return -1;
    }
    fprintf(stderr, "DEBUG: Started filter %s (PID %d).\n", path, (int)pid);
    return pid;
}

} // namespace

void velora_cancel_tools(void)
{
    g_cancelled = 1;
    pid_t running = g_running;
    if (running > 0)
        kill(-running, SIGTERM);
}

bool velora_tools_cancelled(void)
{
    return g_cancelled != 0;
}

int velora_run_tool(const char *path, const char *const argv[], int in_fd, int out_fd,
                    const char *name)
{
    ToolEnv env;
    pid_t pid = start(path, argv, in_fd, out_fd, name, env);
    int verdict = pid < 0 ? -1 : wait_child(pid, name);
    remove_tool_env(env);
    return verdict;
}

int velora_run_tool_capture(const char *path, const char *const argv[], const char *name,
                            char **out, size_t *out_len)
{
    if (!out || !out_len)
        return -1;
    *out = nullptr;
    *out_len = 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        fprintf(stderr, "DEBUG: Unable to create a pipe for %s: %s\n", name, strerror(errno));
        return -1;
    }
    ToolEnv env;
    pid_t pid = start(path, argv, -1, fds[1], name, env);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        remove_tool_env(env);
        return -1;
    }

    std::string text;
    char block[8192];
    for (;;) {
        ssize_t n = read(fds[0], block, sizeof block);
        if (n > 0)
            text.append(block, static_cast<size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);

    int verdict = wait_child(pid, name);
    remove_tool_env(env);
    if (verdict < 0)
        return -1;
    char *buf = static_cast<char *>(malloc(text.size() + 1));
    if (!buf) {
        fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
        return -1;
    }
    memcpy(buf, text.c_str(), text.size() + 1);
    *out = buf;
    *out_len = text.size();
    return verdict;
}
