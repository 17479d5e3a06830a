#include "printer_app_server.h"

#include "kest_paths.h"
#include "test_files.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Binding to port 0 lets the kernel choose a loopback port; the number is read back and the socket
// closed. The result is 0 when bind or getsockname fails.
int free_port()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(fd);
    return port;
}

// True when something listens on that loopback port, which is how start sees the server is up.
bool accepts(int port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// The package's programs as the filters look for them below the root.
bool stage(const std::string &root, std::string &error)
{
    // Each key is a path below the root where the filters look, and each value is the link's
    // target. Entries mapping a path to itself make the system's program appear under the root.
    const std::map<std::string, std::string> links = {
        {KEST_CUPS_FILTER_DIR "/prepfilter", KEST_PREPFILTER_BIN},
        {KEST_CUPS_FILTER_DIR "/xlfilter", KEST_XLFILTER_BIN},
        {KEST_CUPS_FILTER_DIR "/gdifilter", KEST_GDIFILTER_BIN},
        {KEST_PDFTOPDF, KEST_PDFTOPDF},
        {KEST_GS, KEST_GS},
        {KEST_BACKEND_PATH, KEST_XLBACKEND_BIN},
        {KEST_PDFSCALE_PATH, KEST_PDFSCALE_BUILD},
        {KEST_COLORLIB_DIR "/libGdiColorLib.so", KEST_COLORLIB_LIB},
    };
    std::error_code ec;
    for (const auto &link : links) {
        fs::path at = root + link.first;
        fs::create_directories(at.parent_path(), ec);
        // ec is reset by each call that succeeds, so the check sees the link's result.
        fs::create_symlink(link.second, at, ec);
        if (ec) {
            error = "cannot link " + at.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::map<std::string, std::string> server_env(const std::string &root, const std::string &tmp)
{
    // KEST_STAGING_ROOT points the program at the staged root, and TMPDIR keeps its temporary
    // files in temp_dir.
    std::map<std::string, std::string> env = {{"KEST_STAGING_ROOT", root}, {"TMPDIR", tmp}};
    // Allocations are traced through libcups (built without frame pointers)
    // into PAPPL, so that what PAPPL keeps until exit (its parsed -o
    // options) is told apart from a true leak.
    if (const char *asan = getenv("ASAN_OPTIONS"))
        env["ASAN_OPTIONS"] = std::string(asan) + ":fast_unwind_on_malloc=0";
    return env;
}

}  // namespace

bool PrinterAppServer::start(std::string &error)
{
    dir_ = std::make_unique<TempDir>();
    fs::create_directories(dir_->path() + "/sink");
    fs::create_directories(temp_dir());
    if (!stage(root(), error))
        return false;

    FilterInvocation sink;
    sink.program = KEST_DEVICE_SINK_BIN;
    sink.args = {KEST_DEVICE_SINK_BIN, dir_->path() + "/sink", "--status", dir_->file("device-status")};
    sink.stdout_file = dir_->file("sink.out");
    sink_ = std::make_unique<FilterProcess>(sink);
    if (!wait_for([&] { return read_file(dir_->file("sink.out")).find('\n') != std::string::npos; }, 30)) {
        error = "the stand-in printer did not start";
        return false;
    }
    // Reads the port number that starts at the sixth character of that output.
    sink_port_ = atoi(read_file(dir_->file("sink.out")).c_str() + 5);

    port_ = free_port();
    FilterInvocation server;
    server.program = KEST_PRINTER_APP_BIN;
    // A name of its own (argv[0]) gives the server its own command socket,
    // apart from any other instance.
    name_ = "kest-printer-app-test-" + std::to_string(port_);
    server.args = {name_, "server", "-o", "state-directory=" + dir_->path() + "/state", "-o",
                   "server-port=" + std::to_string(port_), "-o", "log-file=" + dir_->file("server.log"), "-o",
                   "log-level=debug"};
    server.env = server_env(root(), temp_dir());
    server.stdout_file = dir_->file("server.out");
    // Jobs left by the conformance test are finished before it ends.
    server.timeout_seconds = 1500;
    server_ = std::make_unique<FilterProcess>(server);
    // The wait also ends when the server exits, and the second running() check tells an exit apart
    // from a server that accepts.
    if (!wait_for([&] { return accepts(port_) || !server_->running(); }, 120) || !server_->running()) {
        error = "the server did not start: " + server_->log_so_far();
        return false;
    }
    return true;
}

bool PrinterAppServer::stop(std::string &error)
{
    bool ok = true;
    if (server_) {
        // Only a running server is asked to shut down; wait collects its status either way.
        if (server_->running())
            command({"shutdown"});
        FilterResult r = server_->wait();
        ok = r.status == 0;
        if (!ok)
            error = "the server ended with status " + std::to_string(r.status) + ":\n" + r.log;
    }
    server_.reset();
    sink_.reset();
    // PAPPL 1.3 leaves its command socket behind (root's is in /run).
    std::error_code ignored;
    // The socket may not exist, so any error is ignored.
    fs::remove("/run/" + name_ + ".sock", ignored);
    // KEST_PRINTER_APP_KEEP keeps a copy of the folder (log, state, streams)
    // for a look.
    if (dir_ && getenv("KEST_PRINTER_APP_KEEP")) {
        std::error_code ec;
        // copy_symlinks copies the staged links as links, not the programs they point to.
        fs::copy(dir_->path(), dir_->path() + "-kept", fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        fprintf(stderr, "kept %s-kept\n", dir_->path().c_str());
    }
    dir_.reset();
    return ok;
}

int PrinterAppServer::command(const std::vector<std::string> &args, std::string *out) const
{
    FilterInvocation call;
    call.program = KEST_PRINTER_APP_BIN;
    // The same argv[0] as the server, so the sub-command reaches this server's command socket.
    call.args = {name_};
    call.args.insert(call.args.end(), args.begin(), args.end());
    call.timeout_seconds = 120;
    // PAPPL's command-line client keeps its parsed options until it exits.
    const char *asan = getenv("ASAN_OPTIONS");
    // Appended with a colon so any options already set are kept.
    call.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":detect_leaks=0";
    FilterResult r = run_filter(call);
    if (out)
        *out = r.output + r.log;
    return r.status;
}

bool PrinterAppServer::add_printer(const std::string &name, const std::string &driver, std::string &error)
{
    std::string out;
    const std::string device = "socket://127.0.0.1:" + std::to_string(sink_port_);
    if (command({"add", "-d", name, "-v", device, "-m", driver}, &out) != 0) {
        error = "printer " + name + " not added: " + out;
        return false;
    }
    return true;
}

std::string PrinterAppServer::uri(const std::string &printer) const
{
    return "ipp://localhost:" + std::to_string(port_) + "/ipp/print/" + printer;
}

void PrinterAppServer::mark_streams()
{
    // Takes the highest N among "stream-N..." names: "stream-3.bin" gives atoi("3.bin") = 3.
    streams_seen_ = 0;
    for (const std::string &name : folder_entries(dir_->path() + "/sink"))
        if (name.rfind("stream-", 0) == 0)
            streams_seen_ = std::max(streams_seen_, atoi(name.c_str() + 7));
}

std::vector<unsigned char> PrinterAppServer::next_stream(double timeout_seconds)
{
    // The counter moves on only when the file appears, so after a timeout the next call waits for
    // the same stream.
    const std::string path = dir_->path() + "/sink/stream-" + std::to_string(streams_seen_ + 1) + ".bin";
    if (!wait_for([&] { return file_exists(path); }, timeout_seconds))
        return {};
    streams_seen_++;
    std::string bytes = read_file(path);
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

bool PrinterAppServer::device_receiving() const
{
    return file_size(dir_->path() + "/sink/stream-" + std::to_string(streams_seen_ + 1) + ".part") > 0;
}

void PrinterAppServer::set_device_status(int code)
{
    write_file(dir_->file("device-status"), std::to_string(code) + "\n");
}

std::string PrinterAppServer::log() const
{
    // PAPPL starts a new log past its size limit, keeping the one before.
    return read_file(dir_->file("server.log.O")) + read_file(dir_->file("server.log"));
}
