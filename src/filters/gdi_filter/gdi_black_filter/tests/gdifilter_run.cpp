/*
 * Builds each test's private folder and launches the gdifilter program through the shared process
 * runner, then gathers its exit status, the bytes written to the device path, its log and whatever
 * remains in the job's TMPDIR. The constructor makes the jobtmp folder and stages the default
 * colour library. run turns a queue and options into CUPS-style arguments and hands off to
 * runArgs. runArgs adds TMPDIR and the staging root only where the caller gave none, because
 * emplace keeps an existing key.
 */
#include "gdifilter_run.h"

#include "filter_run.h"
#include "kest_paths.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace gdifilter_test {

namespace {

void makeDirs(const std::string &path)
{
    // Creates each parent in turn. mkdir errors, such as a folder that already exists, are
    // ignored, and the last call makes the full path.
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

} // namespace

Sandbox::Sandbox()
{
    makeDirs(root() + "/jobtmp");
    stageColorLib(GDICOLORLIB_PATH);
}

void Sandbox::stageColorLib(const std::string &library)
{
    const std::string dir = root() + "/stage" + KEST_COLORLIB_DIR;
    makeDirs(dir);
    const std::string target = dir + "/libGdiColorLib.so";
    unlink(target.c_str());
    if (!library.empty() && symlink(library.c_str(), target.c_str()) != 0)
        perror("symlink");
}

std::string Sandbox::ppdWith(const std::string &ppd, const std::string &lines)
{
    std::ifstream in(ppd);
    std::ostringstream out;
    out << in.rdbuf() << lines;
    const std::string path = root() + "/" + ppd.substr(ppd.rfind('/') + 1);
    std::ofstream(path) << out.str();
    return path;
}

FilterRun Sandbox::run(const Queue &q, const std::string &options, const std::string &input, bool onStdin,
                 const std::string &copies)
{
    std::vector<std::string> args = filter_args("gdifilter", "17", "alice", "report", copies, options,
                                                onStdin ? "" : input);
    return runArgs(args, {{"PPD", q.ppd}}, onStdin ? input : "/dev/null");
}

FilterRun Sandbox::runArgs(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
                           const std::string &stdinFile, const std::string &cancelAfter)
{
    FilterInvocation call;
    call.program = GDIFILTER_PATH;
    call.args = args;
    call.env = env;
    call.env.emplace("TMPDIR", root() + "/jobtmp");
    call.env.emplace("KEST_STAGING_ROOT", root() + "/stage");
    call.stdin_file = stdinFile;
    call.stdout_file = devicePath;
    FilterProcess job(call);
    if (!cancelAfter.empty()) {
        // Polls every 20 ms. If the program exits before the text appears, no signal is sent.
        while (job.running() && job.log_so_far().find(cancelAfter) == std::string::npos)
            usleep(20000);
        if (job.running())
            kill(job.pid(), SIGTERM);
    }
    const FilterResult ran = job.wait();
    FilterRun r;
    r.status = ran.status;
    r.stream.assign(ran.output.begin(), ran.output.end());
    r.log = ran.log;
    // Listed after wait, so only files still present once the program has exited count as left
    // behind.
    r.leftFiles = folder_entries(root() + "/jobtmp");
    return r;
}

} // namespace gdifilter_test
