/*
 * Runs a program as a forked child, with standard input from a file and standard output and error
 * sent to files, then waits for it. The constructor starts the clock and forks. running() polls
 * without blocking. wait() naps until the child ends or runs out of time, then gathers status,
 * time and output. The destructor kills any child not yet reaped.
 */
#include "filter_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdexcept>

#include "test_files.h"

namespace {

double now_seconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// In the child: descriptors, environment, then the program. Nothing here
// returns on failure: 127 tells the test the program never ran.
[[noreturn]] void exec_filter(const FilterInvocation &call, const std::string &out, const std::string &err)
{
    if (call.own_process_group)
        setpgid(0, 0);
    int in = open(call.stdin_file.c_str(), O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || o < 0 || e < 0)
        _exit(127);
    dup2(in, STDIN_FILENO);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    // Unsetting comes first, so a name in both lists ends up set.
    for (const std::string &name : call.unset_env)
        unsetenv(name.c_str());
    for (const auto &entry : call.env)
        setenv(entry.first.c_str(), entry.second.c_str(), 1);
    std::vector<char *> argv;
    for (const std::string &arg : call.args)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(call.program.c_str(), argv.data());
    _exit(127);
}

} // namespace

std::vector<std::string> filter_args(const std::string &queue, const std::string &job_id,
                                     const std::string &user, const std::string &title,
                                     const std::string &copies, const std::string &options,
                                     const std::string &file)
{
    std::vector<std::string> args = {queue, job_id, user, title, copies, options};
    // An empty file name leaves six arguments.
    if (!file.empty())
        args.push_back(file);
    return args;
}

FilterProcess::FilterProcess(const FilterInvocation &call)
    : dir_(new TempDir), stdout_path_(call.stdout_file), stderr_path_(dir_->file("stderr")),
      own_stdout_(call.stdout_file.empty()), timeout_(call.timeout_seconds)
{
    // Without a caller's file, output goes into the temporary directory and wait() reads it back;
    // with one, result_.output is left empty.
    if (own_stdout_)
        stdout_path_ = dir_->file("stdout");
    started_ = now_seconds();
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    if (pid_ == 0)
        exec_filter(call, stdout_path_, stderr_path_);
    // Both sides set the group: it exists before either goes on.
    if (call.own_process_group)
        setpgid(pid_, pid_);
}

FilterProcess::~FilterProcess()
{
    if (!ended_) {
        // A child not yet reaped is killed and waited for, so no zombie remains.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void FilterProcess::reap(int wait_status)
{
    ended_ = true;
    result_.seconds = now_seconds() - started_;
    // Status is the exit code, or 128 plus the signal number, so a SIGKILL on timeout gives 137.
    result_.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

bool FilterProcess::running()
{
    int wait_status = 0;
    // With WNOHANG, waitpid returns 0 while the child runs; once reaped, the pid is never waited
    // on again.
    if (!ended_ && waitpid(pid_, &wait_status, WNOHANG) == pid_)
        reap(wait_status);
    return !ended_;
}

std::string FilterProcess::log_so_far() const { return read_file(stderr_path_); }

FilterResult FilterProcess::wait()
{
    // Short naps first, so that quick programs cost no waiting.
    useconds_t nap = 1000;
    while (running()) {
        if (now_seconds() - started_ > timeout_) {
            kill(pid_, SIGKILL);
            int wait_status = 0;
            waitpid(pid_, &wait_status, 0);
            reap(wait_status);
            result_.timed_out = true;
            break;
        }
        usleep(nap);
        // Naps go 1, 2, 4, 8, 16 and then 32 ms, and stay at 32 ms.
        nap = nap < 20000 ? nap * 2 : nap;
    }
    if (own_stdout_)
        result_.output = read_file(stdout_path_);
    result_.log = read_file(stderr_path_);
    return result_;
}

// The temporary process is destroyed only after wait() has reaped the child, so its destructor
// kills nothing.
FilterResult run_filter(const FilterInvocation &call) { return FilterProcess(call).wait(); }
