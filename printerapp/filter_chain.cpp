// The filters run as CUPS runs them: the queue's arguments, PPD and
// DEVICE_URI in the environment, a private temporary folder, and nothing on
// the back and side channel descriptors (there is no CUPS backend).
#include "filter_chain.h"

#include "job_options.h"
#include "kest_paths.h"
#include "model_drivers.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The server's environment, copied into each filter's environment with the CUPS variables
// replaced.
extern char **environ;

namespace {

// CUPS filters expect the back channel and side channel on descriptors 3 and 4. Here both are
// opened on /dev/null, so reads on them find end of file.
const int kBackChannelFd = 3;
const int kSideChannelFd = 4;
// Filters asked to stop get this long to end before they are killed.
const auto kStopGrace = std::chrono::seconds(10);

// Both ends are made close-on-exec, so only the ends dup2'd onto descriptors 0 to 2 reach a child.
// The destructor closes any end still open, so an early return leaks no descriptor.
struct Pipe {
    int read = -1, write = -1;
    bool open() { int fds[2]; if (pipe2(fds, O_CLOEXEC) < 0) return false; read = fds[0]; write = fds[1]; return true; }
    void close_read() { if (read >= 0) close(read); read = -1; }
    void close_write() { if (write >= 0) close(write); write = -1; }
    ~Pipe() { close_read(); close_write(); }
};

// The pointers point into `texts`, which must outlive the result and must not change size. The
// final null marks the end of the list, as exec expects.
std::vector<char *> c_strings(std::vector<std::string> &texts)
{
    std::vector<char *> out;
    for (std::string &t : texts)
        out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

// args and env are taken by value so c_strings can hand out writable pointers into local copies
// for the duration of the spawn. The result is -1 when the child could not be started.
pid_t spawn(const std::string &program, std::vector<std::string> args, std::vector<std::string> env, int in,
            int out, int err)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, kBackChannelFd, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, kSideChannelFd, "/dev/null", O_RDONLY, 0);
    // The filters start with the signal handling CUPS gives them, not the
    // server's (which ignores SIGPIPE, and whose threads may block signals).
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The empty mask unblocks every signal in the child. SIGPIPE and SIGTERM go back to their
    // default action, so a filter writing to a closed pipe, or one sent SIGTERM by stop, ends.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> argv = c_strings(args), envp = c_strings(env);
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// "PAGE: total N" after the job, or "PAGE: page copies" for each page.
void count_pages(pappl_job_t *job, const std::string &line)
{
    // For "PAGE: total 15" with 12 impressions already counted, the difference 3 is passed on. For
    // "PAGE: 4 2" the copies value 2 is passed, and lines with copies of 0 or less are ignored.
    int first = 0, copies = 0;
    if (sscanf(line.c_str(), "PAGE: total %d", &first) == 1)
        papplJobSetImpressionsCompleted(job, first - papplJobGetImpressionsCompleted(job));
    else if (sscanf(line.c_str(), "PAGE: %d %d", &first, &copies) == 2 && copies > 0)
        papplJobSetImpressionsCompleted(job, copies);
}

// The filters' log lines, with the level their prefix names.
void log_lines(pappl_job_t *job, std::string &pending)
{
    // Only complete lines are handled. A partial line stays in `pending` until a later read
    // completes it.
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        pappl_loglevel_t level = PAPPL_LOGLEVEL_INFO;
        // PAGE lines are counted and are still logged at info level. Lines with no known prefix
        // are logged at info level too.
        if (line.rfind("DEBUG", 0) == 0)
            level = PAPPL_LOGLEVEL_DEBUG;
        else if (line.rfind("ERROR:", 0) == 0)
            level = PAPPL_LOGLEVEL_ERROR;
        else if (line.rfind("WARNING:", 0) == 0)
            level = PAPPL_LOGLEVEL_WARN;
        else if (line.rfind("PAGE:", 0) == 0)
            count_pages(job, line);
        papplLogJob(job, level, "%s", line.c_str());
    }
}

bool write_device(pappl_device_t *device, const char *data, size_t size)
{
    // A zero-length write succeeds without touching the device, and a short write counts as
    // failure.
    return size == 0 || papplDeviceWrite(device, data, size) == (ssize_t)size;
}

// Reaps a child; true when it ended with status 0.
bool ended_well(pid_t pid)
{
    int status = 0;
    // waitpid is retried after a signal interrupts it. Any other error leaves the exit status
    // unknown and counts as failure.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class Chain {
public:
    Chain(pappl_job_t *job, pappl_device_t *device) : job_(job), device_(device) {}

    // The chain is prepfilter piped into the model's filter. prepfilter gets the PDF path as an
    // extra last argument and writes pages into `pages`, which the model filter reads. Both
    // filters share one log pipe.
    bool run(const ModelDriver &model, const std::vector<std::string> &args, const std::string &pdf,
             std::vector<std::string> env)
    {
        char program[1024], model_program[1024];
        kest_path(KEST_CUPS_FILTER_DIR "/prepfilter", program, sizeof program);
        kest_path(model.gdi ? KEST_CUPS_FILTER_DIR "/gdifilter" : KEST_CUPS_FILTER_DIR "/xlfilter", model_program,
                  sizeof model_program);
        Pipe pages, stream, log;
        if (!pages.open() || !stream.open() || !log.open())
            return fail("no pipe for the filters");
        // prepfilter gets /dev/null as standard input because it reads the file named in its
        // arguments.
        int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
        std::vector<std::string> first = args;
        first.push_back(pdf);
        pids_[0] = spawn(program, first, env, null_in, pages.write, log.write);
        close(null_in);
        // The model filter is started only when prepfilter started.
        pids_[1] = pids_[0] > 0 ? spawn(model_program, args, env, pages.read, stream.write, log.write) : -1;
        // The parent closes its copies of the ends the children use. If a write end stayed open
        // here, the reads in pass_stream would never see end of file.
        pages.close_read();
        pages.close_write();
        stream.close_write();
        log.close_write();
        if (pids_[0] <= 0 || pids_[1] <= 0) {
            stop();
            return fail(std::string("cannot start ") + (pids_[0] <= 0 ? program : model_program));
        }
        // Both children are reaped after their pipes end, whether or not the stream reached the
        // device.
        bool sent = pass_stream(stream.read, log.read);
        bool first_ok = ended_well(pids_[0]);
        bool second_ok = ended_well(pids_[1]);
        // A device failure or a cancel has already logged its reason, so only exit failures are
        // logged below. When both filters failed, prepfilter is the one named.
        if (!sent || stopped_)
            return false;
        if (!first_ok || !second_ok)
            return fail(std::string(first_ok ? "the model's filter" : "prepfilter") + " failed");
        return true;
    }

private:
    bool fail(const std::string &why)
    {
        papplLogJob(job_, PAPPL_LOGLEVEL_ERROR, "%s", why.c_str());
        return false;
    }

    // stop only sends SIGTERM. pass_stream escalates to SIGKILL once kStopGrace has passed since
    // stop_time_.
    void stop()
    {
        for (pid_t pid : pids_)
            if (pid > 0)
                kill(pid, SIGTERM);
        stopped_ = true;
        stop_time_ = std::chrono::steady_clock::now();
    }

    // Copies the stream to the device and the log lines to the job's log
    // until both pipes end. A cancelled job or a device that stops taking
    // data stops the filters; the rest of their output is read and dropped.
    bool pass_stream(int stream_fd, int log_fd)
    {
        std::string pending;
        char buf[65536];
        bool device_ok = true;
        // A pipe that has ended gets fd -1, which poll skips. The loop ends only when both pipes
        // have ended.
        pollfd fds[2] = {{stream_fd, POLLIN, 0}, {log_fd, POLLIN, 0}};
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            if (!stopped_ && papplJobIsCanceled(job_)) {
                papplLogJob(job_, PAPPL_LOGLEVEL_INFO, "Job cancelled: stopping the filters.");
                stop();
            }
            // After the grace time, SIGKILL is sent again on every pass until both pipes close.
            if (stopped_ && std::chrono::steady_clock::now() - stop_time_ > kStopGrace)
                for (pid_t pid : pids_)
                    kill(pid, SIGKILL);
            // The 200 ms timeout lets the loop check for cancellation and the grace time even
            // while the filters write nothing.
            if (poll(fds, 2, 200) < 0 && errno != EINTR)
                break;
            for (pollfd &p : fds) {
                if (p.fd < 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                ssize_t n = read(p.fd, buf, sizeof buf);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    p.fd = -1;
                    continue;
                }
                if (&p == &fds[1]) {
                    pending.append(buf, (size_t)n);
                    log_lines(job_, pending);
                } else if (device_ok && !stopped_ && !write_device(device_, buf, (size_t)n)) {
                    device_ok = false;
                    fail("the device stopped taking data");
                    stop();
                }
            }
        }
        // A final log line without a newline is still handled and logged.
        if (!pending.empty()) {
            pending += '\n';
            log_lines(job_, pending);
        }
        return device_ok;
    }

    pappl_job_t *job_;
    pappl_device_t *device_;
    pid_t pids_[2] = {-1, -1};
    bool stopped_ = false;
    std::chrono::steady_clock::time_point stop_time_;
};

// TMPDIR, PPD and DEVICE_URI from the server's environment are dropped so each appears once,
// holding this job's values.
std::vector<std::string> filter_environment(const ModelDriver &model, pappl_job_t *job, const std::string &tmp)
{
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, "TMPDIR=", 7) && strncmp(*e, "PPD=", 4) && strncmp(*e, "DEVICE_URI=", 11))
            env.emplace_back(*e);
    pappl_printer_t *printer = papplJobGetPrinter(job);
    const char *uri = papplPrinterGetDeviceURI(printer);
    env.push_back("PPD=" + model.ppd_path);
    env.push_back(std::string("DEVICE_URI=") + (uri ? uri : ""));
    env.push_back("TMPDIR=" + tmp);
    env.push_back(std::string("PRINTER=") + papplPrinterGetName(printer));
    env.push_back("CONTENT_TYPE=application/pdf");
    env.push_back("CHARSET=utf-8");
    return env;
}

}  // namespace

// Turns the job options into the filters' option text, makes a private temporary folder, runs the
// chain, and removes the folder whatever the result.
bool print_pdf(pappl_job_t *job, pappl_pr_options_t *options, pappl_device_t *device, const std::string &pdf)
{
    pappl_printer_t *printer = papplJobGetPrinter(job);
    pappl_pr_driver_data_t data;
    papplPrinterGetDriverData(printer, &data);
    const ModelDriver *model = static_cast<const ModelDriver *>(data.extension);
    if (!model) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The printer has no model driver.");
        return false;
    }
    std::string option_text, error;
    if (!filter_options(*model, job, *options, &option_text, &error)) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "%s", error.c_str());
        return false;
    }
    papplLogJob(job, PAPPL_LOGLEVEL_INFO, "Filter options: %s", option_text.c_str());

    const char *base = getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/kest-printer-app-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so tmpl then holds the real folder name that is passed
    // as TMPDIR and removed afterwards.
    if (!mkdtemp(tmpl.data())) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "No temporary folder: %s", strerror(errno));
        return false;
    }
    // The arguments follow the CUPS filter order: printer, job id, user, title, copies and
    // options. A copies value below 1 is sent as 1.
    const std::vector<std::string> args = {papplPrinterGetName(printer),
                                           std::to_string(papplJobGetID(job)),
                                           papplJobGetUsername(job) ? papplJobGetUsername(job) : "",
                                           papplJobGetName(job) ? papplJobGetName(job) : "",
                                           std::to_string(options->copies > 0 ? options->copies : 1),
                                           option_text};
    Chain chain(job, device);
    bool ok = chain.run(*model, args, pdf, filter_environment(*model, job, tmpl));
    // Errors while removing the folder are ignored, so the job's result is the chain's alone.
    std::error_code ignored;
    std::filesystem::remove_all(tmpl, ignored);
    return ok;
}

// PAPPL's filter callback for PDF jobs. The print options are created for this job and deleted
// after printing, whatever the result.
bool print_pdf_document(pappl_job_t *job, pappl_device_t *device, void *)
{
    const char *file = papplJobGetFilename(job);
    if (!file) {
        papplLogJob(job, PAPPL_LOGLEVEL_ERROR, "The job has no document.");
        return false;
    }
    pappl_pr_options_t *options = papplJobCreatePrintOptions(job, 0, true);
    bool ok = print_pdf(job, options, device, file);
    papplJobDeletePrintOptions(options);
    return ok;
}
