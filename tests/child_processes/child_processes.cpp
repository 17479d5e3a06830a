/*
 * Lists the test process's direct children by reading each numeric /proc entry's stat line and
 * keeping those whose parent pid is this process. The test can then wait for those children to
 * end, or end them itself. adopt_orphans has to run before the program under test starts anything;
 * only then do descendants orphaned later become children here. leftover_children polls every 10
 * ms, reaping whatever has ended, until no child is listed. If the deadline passes first, it hands
 * over to unwaited_children, which kills and reaps each child still listed.
 */
#include "child_processes.h"

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace {

/* The children of this process listed in /proc, with their names. */
std::vector<std::pair<pid_t, std::string>> children()
{
    std::vector<std::pair<pid_t, std::string>> found;
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    const pid_t self = getpid();
    while (dirent *e = readdir(proc)) {
        char *end;
        long pid = strtol(e->d_name, &end, 10);
        // strtol stops at the first non-digit, so entries such as "self" leave *end non-empty and
        // are skipped.
        if (*end || pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        /* "pid (comm) state ppid ...": the name may hold blanks and parentheses. */
        size_t close = line.rfind(')');
        size_t open = line.find('(');
        if (close == std::string::npos || open == std::string::npos)
            continue;
        int ppid = 0;
        char state = 0;
        // Parsing starts after the last ')', because the name may itself hold ')': for "42 (a) b)
        // S 7", state is 'S' and ppid is 7.
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == self)
            found.emplace_back(static_cast<pid_t>(pid), line.substr(open + 1, close - open - 1));
    }
    closedir(proc);
    return found;
}

} // namespace

bool adopt_orphans()
{
    return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
}

std::vector<std::string> unwaited_children()
{
    std::vector<std::string> names;
    for (const auto &child : children()) {
        names.push_back(std::to_string(child.first) + " (" + child.second + ")");
        // A child that has already ended is still listed until reaped; SIGKILL then changes
        // nothing, and waitpid removes it.
        kill(child.first, SIGKILL);
        waitpid(child.first, nullptr, 0);
    }
    return names;
}

std::vector<std::string> leftover_children(double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        auto left = children();
        if (left.empty())
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return unwaited_children();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
