#include "gdifilter_run.h"

#include "kest_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace gdifilter_test {

namespace {

std::vector<uint8_t> readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void removeTree(const std::string &path)
{
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name == "." || name == "..")
                continue;
            std::string p = path + "/" + name;
            struct stat st;
            if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                removeTree(p);
            else
                unlink(p.c_str());
        }
        closedir(d);
    }
    rmdir(path.c_str());
}

void makeDirs(const std::string &path)
{
    for (size_t at = 1; at != std::string::npos; at = path.find('/', at + 1))
        mkdir(path.substr(0, at).c_str(), 0700);
    mkdir(path.c_str(), 0700);
}

std::vector<std::string> listDir(const std::string &path)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

} // namespace

std::string generatedPpd(const std::string &name) { return std::string(KEST_GENERATED_PPD_DIR) + "/" + name; }
std::string fixture(const std::string &name) { return std::string(KEST_FIXTURE_DIR) + "/" + name; }

Sandbox::Sandbox()
{
    char tmpl[] = "/tmp/gdifilter_test_XXXXXX";
    root_ = mkdtemp(tmpl);
    makeDirs(root_ + "/jobtmp");
    stageColorLib(GDICOLORLIB_PATH);
}

Sandbox::~Sandbox() { removeTree(root_); }

void Sandbox::stageColorLib(const std::string &library)
{
    const std::string dir = root_ + "/stage" + KEST_COLORLIB_DIR;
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
    const std::string path = root_ + "/" + ppd.substr(ppd.rfind('/') + 1);
    std::ofstream(path) << out.str();
    return path;
}

FilterRun Sandbox::run(const Queue &q, const std::string &options, const std::string &input, bool onStdin,
                 const std::string &copies)
{
    std::vector<std::string> args = {"gdifilter", "17", "alice", "report", copies, options};
    if (!onStdin)
        args.push_back(input);
    return runArgs(args, {{"PPD", q.ppd}}, onStdin ? input : "/dev/null");
}

FilterRun Sandbox::runArgs(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
                           const std::string &stdinFile, const std::string &cancelAfter)
{
    const std::string outPath = devicePath.empty() ? root_ + "/stdout" : devicePath;
    const std::string errPath = root_ + "/stderr";
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(stdinFile.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("TMPDIR", (root_ + "/jobtmp").c_str(), 1);
        setenv("KEST_STAGING_ROOT", (root_ + "/stage").c_str(), 1);
        for (const auto &e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(GDIFILTER_PATH, argv.data());
        _exit(127);
    }
    FilterRun r;
    int status = 0;
    bool cancelled = cancelAfter.empty();
    while (waitpid(pid, &status, cancelled ? 0 : WNOHANG) == 0) {
        std::vector<uint8_t> log = readAll(errPath);
        if (std::string(log.begin(), log.end()).find(cancelAfter) != std::string::npos) {
            kill(pid, SIGTERM);
            cancelled = true;
        } else {
            usleep(20000);
        }
    }
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (devicePath.empty())
        r.stream = readAll(outPath);
    std::vector<uint8_t> log = readAll(errPath);
    r.log.assign(log.begin(), log.end());
    r.leftFiles = listDir(root_ + "/jobtmp");
    return r;
}

} // namespace gdifilter_test
