// A program run as CUPS runs a filter: the argument vector "queue job-id
// user title copies options [file]", its own environment, standard input
// from a file, standard output and error caught in files, the exit status,
// and a time-out after which it is killed.
#ifndef KEST_FILTER_RUN_H
#define KEST_FILTER_RUN_H

#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"

// The argument vector CUPS gives a filter; no `file`: the job comes on
// standard input.
std::vector<std::string> filter_args(const std::string &queue, const std::string &job_id,
                                     const std::string &user, const std::string &title,
                                     const std::string &copies, const std::string &options,
                                     const std::string &file = "");

struct FilterInvocation {
    std::string program;                    // path executed
    std::vector<std::string> args;          // argv from argv[0] on (filter_args)
    std::map<std::string, std::string> env; // set for the program, over the test's own environment
    std::vector<std::string> unset_env;     // removed from it
    std::string stdin_file = "/dev/null";
    std::string stdout_file;      // where standard output goes; empty: a private file, read back
    double timeout_seconds = 600; // then the program is killed
    bool own_process_group = false; // leads a process group, as CUPS starts a job's programs
};

struct FilterResult {
    int status = -1;        // exit status; 128 + signal number when a signal ended it
    bool timed_out = false; // killed at the time-out
    std::string output;     // standard output, when it went to the private file
    std::string log;        // standard error
    double seconds = 0;     // from start to end
};

// A started program. Its end is awaited by wait(); one still running when
// the object goes is killed and reaped.
class FilterProcess {
public:
    explicit FilterProcess(const FilterInvocation &call);
    ~FilterProcess();
    FilterProcess(const FilterProcess &) = delete;
    FilterProcess &operator=(const FilterProcess &) = delete;

    pid_t pid() const { return pid_; }
    // Reaps the program when it has ended.
    bool running();
    // Where standard output goes, and what it logged so far.
    const std::string &stdout_path() const { return stdout_path_; }
    std::string log_so_far() const;
    // Waits for the end (killing it at the time-out) and collects the outputs.
    FilterResult wait();

private:
    void reap(int wait_status);

    std::unique_ptr<TempDir> dir_;
    std::string stdout_path_, stderr_path_;
    bool own_stdout_ = true;
    double timeout_;
    pid_t pid_ = -1;
    bool ended_ = false;
    FilterResult result_;
    double started_ = 0;
};

// Runs the program to its end.
FilterResult run_filter(const FilterInvocation &call);

#endif
