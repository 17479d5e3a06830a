#include "print_scheduler.h"

#include "kest_paths.h"

#include <cups/cups.h>
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// Wraps the text in single quotes for the shell and turns each embedded quote into '\'' (close,
// escaped quote, reopen): it's becomes 'it'\''s'.
std::string quote(const std::string &s)
{
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output (and error) in `out`.
int run(const std::string &cmd, std::string *out = nullptr)
{
    // Standard error is merged in so that callers can put the whole output into their error
    // messages.
    FILE *p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p)
        return -1;
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        text.append(buf, n);
    int status = pclose(p);
    if (out)
        *out = text;
    // Only a normal exit yields its status; a command ended by a signal gives -1, and callers
    // treat any non-zero value as failure.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_text(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> files_in(const std::string &dir, const std::string &suffix)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            // An empty suffix matches every name except "." and "..", which is how /proc and the
            // spool folder are listed.
            if (name != "." && name != ".." && name.size() >= suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name);
        }
        closedir(d);
    }
    return names;
}

void pause_briefly()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
}

// The filters' view of the system below the staging root: our programs as
// the package installs them, the system's Ghostscript and pdftopdf.
std::string stage_commands(const std::string &root)
{
    std::string engine = KEST_ENGINE_LIB;
    // The library keeps its own file name under the staged lib folder, taken after the last '/'.
    std::string engine_name = engine.substr(engine.rfind('/') + 1);
    std::ostringstream s;
    // Every step is joined with &&, so the first failing step fails the whole command. Ghostscript
    // and pdftopdf are linked to the system's copies, not copied.
    s << "install -D -m 0755 " << quote(KEST_XLBACKEND_BIN) << ' ' << quote(root + KEST_BACKEND_PATH)
      << " && install -D -m 0755 " << quote(KEST_PDFSCALE_BUILD) << ' ' << quote(root + KEST_PDFSCALE_PATH)
      << " && install -D -m 0644 " << quote(KEST_COLORLIB_LIB) << ' '
      << quote(root + KEST_COLORLIB_DIR "/libGdiColorLib.so")
      << " && install -D -m 0644 " << quote(engine) << ' ' << quote(root + KEST_PREFIX "/lib/" + engine_name)
      << " && mkdir -p " << quote(root + "/usr/bin") << ' ' << quote(root + KEST_CUPS_FILTER_DIR)
      << " && ln -s " << KEST_GS << ' ' << quote(root + KEST_GS)
      << " && ln -s " << KEST_PDFTOPDF << ' ' << quote(root + KEST_PDFTOPDF);
    return s.str();
}

} // namespace

bool PrintScheduler::start(std::string &error)
{
    char tmpl[] = "/tmp/kest-print-e2e-XXXXXX";
    if (!mkdtemp(tmpl)) {
        error = "no temporary folder";
        return false;
    }
    dir_ = tmpl;
    // mkdtemp creates the folder as 0700; 0755 lets user lp enter it.
    chmod(dir_.c_str(), 0755);

    // Filters are run as user lp: everything they use is copied here, where
    // lp can read it, whatever the permissions of the build folder. As when
    // installed, the filters find the engine library by their run path (the
    // scheduler passes no LD_LIBRARY_PATH).
    std::string filters = dir_ + "/filters", root = dir_ + "/root", out;
    // patchelf points each staged filter's run path at the staged lib folder, where it finds the
    // engine library.
    std::string cmd = "umask 022 && mkdir -p " + quote(filters) + " && install -m 0755 " +
                      quote(KEST_PREPFILTER_BIN) + ' ' + quote(KEST_XLFILTER_BIN) + ' ' +
                      quote(KEST_GDIFILTER_BIN) + ' ' +
                      quote(filters) + " && patchelf --set-rpath " + quote(root + KEST_PREFIX "/lib") + ' ' +
                      quote(filters) + "/* && " + stage_commands(root) + " && install -m 0644 " +
                      quote(KEST_LSAN_SUPP) + ' ' + quote(dir_ + "/lsan.supp");
    if (run(cmd, &out) != 0) {
        error = "staging failed: " + out;
        return false;
    }

    // The filters' environment: the staging root and the sanitizer settings
    // of this test run.
    std::string env = " KEST_STAGING_ROOT=" + quote(root);
    if (const char *v = getenv("ASAN_OPTIONS"))
        env += " ASAN_OPTIONS=" + quote(v);
    if (const char *v = getenv("UBSAN_OPTIONS"))
        env += " UBSAN_OPTIONS=" + quote(v);
    // The leak-sanitizer settings are always passed, naming the suppression file copied into the
    // folder.
    env += " LSAN_OPTIONS=" + quote("suppressions=" + dir_ + "/lsan.supp:print_suppressions=0");
    if (run("bash " + quote(KEST_CUPSD_FIXTURE) + " start " + quote(dir_) + ' ' + quote(filters) + env, &out) != 0) {
        error = "cupsd did not start: " + out;
        return false;
    }
    size_t at = out.find("CUPS_SERVER=");
    if (at == std::string::npos) {
        error = "no scheduler address in: " + out;
        return false;
    }
    server_ = out.substr(at + 12, out.find('\n', at) - at - 12);
    port_ = atoi(server_.substr(server_.rfind(':') + 1).c_str());
    return true;
}

void PrintScheduler::stop()
{
    for (Queue &q : queues_) {
        if (q.sink_pid > 0) {
            kill(q.sink_pid, SIGTERM);
            waitpid(q.sink_pid, nullptr, 0);
        }
    }
    queues_.clear();
    if (!dir_.empty()) {
        run("bash " + quote(KEST_CUPSD_FIXTURE) + " stop " + quote(dir_));
        if (!getenv("KEST_E2E_KEEP"))
            run("rm -rf " + quote(dir_));
        dir_.clear();
    }
}

bool PrintScheduler::add_queue(const std::string &name, const std::string &ppd, std::string &error,
                               bool ask_device_id)
{
    Queue q;
    q.name = name;
    q.sink_dir = dir_ + "/device-" + name;
    // Each queue's device stores the connections it receives in its own folder.
    mkdir(q.sink_dir.c_str(), 0700);

    int pipefd[2];
    if (pipe(pipefd) < 0) {
        error = "no pipe";
        return false;
    }
    pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], STDOUT_FILENO);
        close(pipefd[0]);
        close(pipefd[1]);
        // The device reports its port on standard output, which is now the pipe. If exec fails,
        // _exit closes the pipe, read sees end of file and the port stays 0.
        execl(KEST_DEVICE_SINK_BIN, KEST_DEVICE_SINK_BIN, q.sink_dir.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    char line[64] = {0};
    // A single read of at most 63 bytes; "PORT=9101" yields device port 9101.
    ssize_t n = read(pipefd[0], line, sizeof line - 1);
    close(pipefd[0]);
    q.sink_pid = pid;
    int device_port = n > 5 && !strncmp(line, "PORT=", 5) ? atoi(line + 5) : 0;
    // The queue is kept even when the device gave no port, so stop still terminates and reaps that
    // child.
    queues_.push_back(q);
    if (device_port <= 0) {
        error = "the stand-in printer did not start";
        return false;
    }

    // The stand-in printer has no SNMP agent to ask for its device id.
    std::string uri = "socket://127.0.0.1:" + std::to_string(device_port) + (ask_device_id ? "" : "/?snmp=false"),
                out;
    // A failing job must not stop the queue for the jobs after it.
    if (run("bash " + quote(KEST_CUPSD_FIXTURE) + " add-queue " + quote(dir_) + ' ' + quote(name) + ' ' + quote(ppd) +
                ' ' + quote(uri) + " && lpadmin -h " + server_ + " -p " + quote(name) +
                " -o printer-error-policy=abort-job",
            &out) != 0) {
        error = "queue " + name + " not added: " + out;
        return false;
    }
    return true;
}

Queue &PrintScheduler::queue(const std::string &name)
{
    for (Queue &q : queues_)
        if (q.name == name)
            return q;
    // An unknown name gets a shared, default-built Queue instead of a dangling reference; with no
    // sink folder, waits on it find no stream.
    static Queue none;
    return none;
}

int PrintScheduler::submit(const std::string &queue, const std::string &pdf, const std::vector<std::string> &lp_args,
                           std::string &error)
{
    std::string cmd = "lp -h " + server_ + " -d " + quote(queue);
    for (const std::string &a : lp_args)
        cmd += ' ' + quote(a);
    cmd += ' ' + quote(pdf);
    std::string out;
    if (run(cmd, &out) != 0) {
        error = "lp failed: " + out;
        return 0;
    }
    // lp answers "request id is xl-7 ..." for queue xl, giving 7; callers treat 0 as failure.
    std::string marker = "request id is " + queue + "-";
    size_t at = out.find(marker);
    if (at == std::string::npos) {
        error = "no job id in: " + out;
        return 0;
    }
    return atoi(out.c_str() + at + marker.size());
}

int PrintScheduler::job_state(int job) const
{
    // Opens a new connection for each poll with a 10 s timeout; a failed connection or an unlisted
    // job gives -1.
    http_t *http = httpConnect2("127.0.0.1", port_, nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 10000, nullptr);
    if (!http)
        return -1;
    cups_job_t *jobs = nullptr;
    // CUPS_WHICHJOBS_ALL includes finished jobs, so their final state is visible.
    int count = cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL), state = -1;
    for (int i = 0; i < count; ++i)
        if (jobs[i].id == job)
            state = jobs[i].state;
    cupsFreeJobs(count, jobs);
    httpClose(http);
    return state;
}

std::string PrintScheduler::job_log(int job) const
{
    std::istringstream log(read_text(dir_ + "/log/error_log"));
    // The closing bracket keeps job 12 from matching lines tagged [Job 123].
    std::string line, tag = "[Job " + std::to_string(job) + "]", out;
    while (std::getline(log, line))
        if (line.find(tag) != std::string::npos)
            out += line + '\n';
    return out;
}

JobResult PrintScheduler::wait(Queue &queue, int job, int timeout_seconds)
{
    JobResult r;
    r.id = job;
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    // IPP job states are ordered, and canceled, aborted and completed (7 to 9) are the final ones.
    // The loop therefore polls until the state reaches IPP_JOB_CANCELED or time runs out; -1 keeps
    // it polling.
    while ((r.state = job_state(job)) < IPP_JOB_CANCELED && std::chrono::steady_clock::now() < end)
        pause_briefly();
    // The device keeps each connection as one file, renamed once the sender
    // closed; the newest unseen one is this job's (an earlier cancelled job
    // may have left a shorter one). A cancelled job ends before its backend
    // has sent the rest of the stream and closed.
    while (!files_in(queue.sink_dir, ".part").empty() && std::chrono::steady_clock::now() < end)
        pause_briefly();
    r.log = job_log(job);
    // Streams are named "stream-<n>.bin". Each name enters seen only once, and the highest n among
    // new names wins: with stream-1 seen, new stream-2 and stream-3 give 3.
    int newest = 0;
    for (const std::string &name : files_in(queue.sink_dir, ".bin"))
        if (queue.seen.insert(name).second)
            newest = std::max(newest, atoi(name.c_str() + strlen("stream-")));
    if (newest > 0) {
        std::string base = queue.sink_dir + "/stream-" + std::to_string(newest);
        std::string data = read_text(base + ".bin");
        r.stream.assign(data.begin(), data.end());
        // A missing .copies file reads as empty text, so device_copies becomes 0.
        r.device_copies = atoi(read_text(base + ".copies").c_str());
    }
    return r;
}

bool PrintScheduler::wait_printing(const Queue &queue, int job, int timeout_seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    while (std::chrono::steady_clock::now() < end) {
        // Only when the job is processing and the device holds an open connection has the backend
        // begun sending.
        if (job_state(job) == IPP_JOB_PROCESSING && !files_in(queue.sink_dir, ".part").empty())
            return true;
        pause_briefly();
    }
    return false;
}

bool PrintScheduler::cancel(int job)
{
    return run("cancel -h " + server_ + ' ' + std::to_string(job)) == 0;
}

bool PrintScheduler::wait_programs_ended(int timeout_seconds) const
{
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    for (;;) {
        bool running = false;
        // Any process whose executable lies under the folder (the staged filters or backend)
        // counts as still running. readlink adds no terminator, so the text is built from its
        // length; entries without a readable exe link are passed over.
        for (const std::string &pid : files_in("/proc", "")) {
            char exe[4096];
            ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), exe, sizeof exe - 1);
            if (n > 0 && std::string(exe, static_cast<size_t>(n)).rfind(dir_ + "/", 0) == 0)
                running = true;
        }
        if (!running)
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        pause_briefly();
    }
}

std::vector<std::string> PrintScheduler::leftover_temp_files() const
{
    // The scheduler's spool under the folder; an empty list means the job left no temporary files.
    return files_in(dir_ + "/spool/tmp", "");
}
