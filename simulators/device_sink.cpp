// kest-device-sink: a stand-in network printer. It listens on 127.0.0.1 (the
// socket backend's "raw" port protocol) and keeps every connection's bytes as
// one file, so that what a queue sent to its device can be examined.
//
//   kest-device-sink FOLDER [--port N] [--once]
//
// Prints "PORT=<n>" on standard output once it listens. Each connection is
// written to FOLDER/stream-<k>.part and renamed to FOLDER/stream-<k>.bin
// when the sender closes, so a ".bin" file is never still being written.
// Like a device, it prints a job as often as its PJL header asks
// ("@PJL SET QTY=n", read plain or masked with 0xA5): it counts those prints
// into FOLDER/stream-<k>.copies, written before the ".bin" appears.
// With --once it exits after the first connection; otherwise on SIGTERM.
// With --status FILE it answers "@PJL INFO STATUS" with the PJL status code
// FILE holds (10001, ready, when it holds none), so a test can play a jam
// or an empty tray; a connection that only asked for the status is not kept.

#include "kest_text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

volatile sig_atomic_t g_stop = 0;

void on_term(int)
{
    g_stop = 1;
}

int listen_loopback(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0 || listen(fd, 8) < 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int bound_port(int fd)
{
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) < 0)
        return -1;
    return ntohs(addr.sin_port);
}

// The job's PJL copy count: "@PJL SET QTY=n" among the PJL lines before the
// language switch; 1 when there is none.
long pjl_copies(const std::string &path)
{
    FILE *f = fopen(path.c_str(), "rb");
    if (!f)
        return 1;
    char head[4096];
    size_t n = fread(head, 1, sizeof head, f);
    fclose(f);
    if (n > 0 && static_cast<unsigned char>(head[0]) == (0x1B ^ 0xA5))
        for (size_t i = 0; i < n; ++i)
            head[i] = static_cast<char>(head[i] ^ 0xA5);
    std::string pjl(head, n);
    pjl = pjl.substr(0, pjl.find("@PJL ENTER LANGUAGE"));
    size_t at = pjl.find("@PJL SET QTY=");
    long copies = at == std::string::npos ? 1 : strtol(pjl.c_str() + at + 13, nullptr, 10);
    return copies < 1 ? 1 : copies;
}

bool count_prints(const std::string &stream, const std::string &count_file)
{
    FILE *f = fopen(count_file.c_str(), "wx");
    if (!f)
        return false;
    bool ok = fprintf(f, "%ld\n", pjl_copies(stream)) > 0;
    return fclose(f) == 0 && ok;
}

// The PJL status reply for the code `status_file` holds.
std::string status_reply(const std::string &status_file)
{
    long code = 10001;
    if (FILE *f = fopen(status_file.c_str(), "r")) {
        char line[32] = "";
        if (fgets(line, sizeof line, f))
            kest_parse_whole(std::string(line, strcspn(line, "\r\n")).c_str(), 10000, 99999, &code);
        fclose(f);
    }
    return "@PJL INFO STATUS\r\nCODE=" + std::to_string(code) + "\r\nDISPLAY=\"" +
           (code < 20000 ? "READY" : "ATTENTION") + "\"\r\nONLINE=" + (code < 40000 ? "TRUE" : "FALSE") +
           "\r\n\f";
}

enum class Connection { kept, status_only, failed };

// Copies one connection into `part`, then gives it its final name. The
// file must be new: nothing planted under its name is followed or reused.
// With a `status_file`, status queries among the first bytes are answered.
Connection keep_connection(int conn, const std::string &part, const std::string &done, const std::string &count_file,
                           const std::string &status_file)
{
    int fd = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    FILE *out = fd < 0 ? nullptr : fdopen(fd, "wb");
    if (!out) {
        if (fd >= 0)
            close(fd);
        return Connection::failed;
    }
    char buf[65536];
    bool ok = true;
    std::string head;  // the first bytes, where PJL commands are
    size_t answered = 0;
    for (;;) {
        ssize_t n = read(conn, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR && !g_stop)
                continue;
            ok = false;
            break;
        }
        if (fwrite(buf, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
            ok = false;
            break;
        }
        if (status_file.empty() || head.size() >= 4096)
            continue;
        head.append(buf, std::min(static_cast<size_t>(n), 4096 - head.size()));
        for (size_t at; (at = head.find("@PJL INFO STATUS", answered)) != std::string::npos;) {
            answered = at + 1;
            const std::string reply = status_reply(status_file);
            if (write(conn, reply.data(), reply.size()) != static_cast<ssize_t>(reply.size()))
                ok = false;
        }
    }
    ok = (fclose(out) == 0) && ok;
    if (ok && answered > 0 && head.find("@PJL ENTER LANGUAGE") == std::string::npos)
        return unlink(part.c_str()) == 0 ? Connection::status_only : Connection::failed;
    return ok && count_prints(part, count_file) && rename(part.c_str(), done.c_str()) == 0 ? Connection::kept
                                                                                           : Connection::failed;
}

const char kUsage[] =
    "usage: kest-device-sink FOLDER [--port N] [--once] [--status FILE]\n"
    "A stand-in network printer on 127.0.0.1: keeps each connection's bytes as\n"
    "FOLDER/stream-<k>.bin (and the prints its PJL asks for in stream-<k>.copies).\n"
    "  --port N   port to listen on (default: a free one, printed as PORT=<n>)\n"
    "  --once     exit after the first connection (otherwise on SIGTERM)\n"
    "  --status FILE  answer @PJL INFO STATUS with the code FILE holds (10001 when none)\n";

int usage()
{
    fputs(kUsage, stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(kUsage, stdout);
        return 0;
    }
    if (argc < 2 || argv[1][0] == '-')
        return usage();
    std::string folder = argv[1];
    int port = 0;
    bool once = false;
    std::string status_file;
    for (int i = 2; i < argc; ++i) {
        long value = 0;
        if (!strcmp(argv[i], "--once")) {
            once = true;
        } else if (!strcmp(argv[i], "--port") && i + 1 < argc) {
            if (!kest_parse_whole(argv[++i], 0, 65535, &value)) {
                fprintf(stderr, "kest-device-sink: not a port: %s\n", argv[i]);
                return 2;
            }
            port = static_cast<int>(value);
        } else if (!strcmp(argv[i], "--status") && i + 1 < argc) {
            status_file = argv[++i];
        } else {
            return usage();
        }
    }

    struct stat st {};
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        fprintf(stderr, "kest-device-sink: not a folder: %s\n", folder.c_str());
        return 2;
    }

    struct sigaction sa {};
    sa.sa_handler = on_term;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int fd = listen_loopback(port);
    if (fd < 0) {
        fprintf(stderr, "kest-device-sink: cannot listen on 127.0.0.1:%d: %s\n", port, strerror(errno));
        return 1;
    }
    printf("PORT=%d\n", bound_port(fd));
    fflush(stdout);

    int status = 0;
    for (unsigned count = 1; !g_stop;) {
        int conn = accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0) {
            if (errno == EINTR)
                break;
            fprintf(stderr, "kest-device-sink: accept failed: %s\n", strerror(errno));
            status = 1;
            break;
        }
        std::string base = folder + "/stream-" + std::to_string(count);
        Connection kept = keep_connection(conn, base + ".part", base + ".bin", base + ".copies", status_file);
        if (kept == Connection::failed) {
            fprintf(stderr, "kest-device-sink: cannot keep %s.bin: %s\n", base.c_str(), strerror(errno));
            status = 1;
        }
        close(conn);
        // Status queries take no stream number: streams stay numbered by job.
        if (kept != Connection::status_only)
            ++count;
        if (once && kept != Connection::status_only)
            break;
    }
    close(fd);
    return status;
}
