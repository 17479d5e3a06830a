// kest-printer-app started as a test's server: our filters staged below a
// temporary root (linked, not copied), the state folder and the spool in a
// temporary folder, a free localhost port, and a stand-in printer whose
// streams the tests read back.
#ifndef PRINTER_APP_SERVER_H
#define PRINTER_APP_SERVER_H

#include "filter_run.h"
#include "temp_dir.h"

#include <memory>
#include <string>
#include <vector>

class PrinterAppServer {
public:
    // False with a reason in `error`.
    bool start(std::string &error);
    // Shuts the server down; false with its exit status and error output in
    // `error` when it did not end well (a crash, a sanitizer finding).
    bool stop(std::string &error);

    // Adds printer `name` of driver `driver` whose device is the stand-in printer.
    bool add_printer(const std::string &name, const std::string &driver, std::string &error);
    std::string uri(const std::string &printer) const;
    int port() const { return port_; }

    // Runs a sub-command of the program; its exit status, output in `out`.
    int command(const std::vector<std::string> &args, std::string *out = nullptr) const;

    // Notes the streams the device has received so far; next_stream then
    // waits for the one after them (empty after `timeout_seconds`), and
    // device_receiving says whether it is arriving.
    void mark_streams();
    std::vector<unsigned char> next_stream(double timeout_seconds = 300);
    bool device_receiving() const;

    // The PJL status code the stand-in printer reports from now on (10001:
    // ready).
    void set_device_status(int code);

    std::string spool_dir() const { return dir_->path() + "/state/spool"; }
    std::string temp_dir() const { return dir_->path() + "/tmp"; }
    std::string root() const { return dir_->path() + "/root"; }
    std::string work_dir() const { return dir_->path(); }
    std::string log() const;

private:
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<FilterProcess> sink_, server_;
    std::string name_;  // the program's name as the server and its sub-commands run
    int port_ = 0, sink_port_ = 0;
    int streams_seen_ = 0;
};

// Waits up to `seconds` for `ready`, looking every 50 ms.
template <typename F> bool wait_for(F ready, double seconds);

#include <chrono>
#include <thread>
template <typename F> bool wait_for(F ready, double seconds)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

#endif
