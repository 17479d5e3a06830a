// kest-printer-app: every supported model as a driverless IPP Everywhere
// printer. PAPPL runs the IPP server, the web pages, the spool, DNS-SD and
// the device connections; the drivers hand each document to the model's
// filters.
//
//   kest-printer-app server [-o state-directory=DIR] [-o server-port=N]
//                           [-o listen-hostname=NAME|*] [-o log-file=FILE]
//                           [-o log-level=debug|info|warn|error]
//   kest-printer-app add|delete|devices|drivers|printers|submit|status|shutdown ...
#include "driver_caps.h"
#include "filter_chain.h"
#include "image_document.h"
#include "model_drivers.h"

#include <pappl/pappl.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char kVersion[] = "1.0.0";
const char kDefaultStateDir[] = "/var/lib/kest-printer-app";
const int kDefaultPort = 8000;

std::vector<pappl_pr_driver_t> g_driver_list;
std::string g_state_file;

std::string option(int num_options, cups_option_t *options, const char *name, const char *fallback)
{
    const char *value = cupsGetOption(name, num_options, options);
    return value && *value ? value : fallback;
}

pappl_loglevel_t log_level(const std::string &name)
{
    if (name == "debug")
        return PAPPL_LOGLEVEL_DEBUG;
    if (name == "warn")
        return PAPPL_LOGLEVEL_WARN;
    if (name == "error")
        return PAPPL_LOGLEVEL_ERROR;
    return PAPPL_LOGLEVEL_INFO;
}

bool make_folder(const std::string &path)
{
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

// A printer found on USB or the network gets the driver of its model.
const char *autoadd(const char *, const char *, const char *device_id, void *)
{
    if (!device_id)
        return nullptr;
    cups_option_t *pairs = nullptr;
    int count = papplDeviceParseID(device_id, &pairs);
    const char *mdl = cupsGetOption("MDL", count, pairs);
    if (!mdl)
        mdl = cupsGetOption("MODEL", count, pairs);
    const char *match = nullptr;
    for (const ModelDriver &m : model_drivers())
        if (mdl && m.device_id.find(std::string("MDL:") + mdl + ";") != std::string::npos)
            match = m.name.c_str();
    cupsFreeOptions(count, pairs);
    return match;
}

// Toner levels are not read from the devices yet: the supply is listed with
// an unknown level.
void printer_created(pappl_printer_t *printer, void *)
{
    pappl_supply_t toner{};
    toner.color = PAPPL_SUPPLY_COLOR_BLACK;
    strncpy(toner.description, "Black Toner", sizeof toner.description - 1);
    toner.is_consumed = true;
    toner.level = -1;
    toner.type = PAPPL_SUPPLY_TYPE_TONER;
    papplPrinterSetSupplies(printer, 1, &toner);
}

pappl_system_t *make_system(int num_options, cups_option_t *options, void *)
{
    const std::string state_dir = option(num_options, options, "state-directory", kDefaultStateDir);
    const std::string spool_dir = state_dir + "/spool", ppd_dir = state_dir + "/ppd";
    std::string error;
    if (!make_folder(state_dir) || !make_folder(spool_dir) || !make_folder(ppd_dir)) {
        fprintf(stderr, "kest-printer-app: cannot make the state folder %s: %s\n", state_dir.c_str(),
                strerror(errno));
        return nullptr;
    }
    if (!load_model_drivers(ppd_dir, &error)) {
        fprintf(stderr, "kest-printer-app: %s\n", error.c_str());
        return nullptr;
    }
    g_driver_list.clear();
    for (const ModelDriver &m : model_drivers())
        g_driver_list.push_back({m.name.c_str(), m.description.c_str(), m.device_id.c_str(), nullptr});

    const int port = atoi(option(num_options, options, "server-port", std::to_string(kDefaultPort).c_str()).c_str());
    const std::string log_file = option(num_options, options, "log-file", "-");
    pappl_system_t *system = papplSystemCreate(
        PAPPL_SOPTIONS_MULTI_QUEUE | PAPPL_SOPTIONS_WEB_INTERFACE | PAPPL_SOPTIONS_WEB_LOG |
            PAPPL_SOPTIONS_WEB_SECURITY | PAPPL_SOPTIONS_NO_TLS,
        "Kest Printer Application", port, "_print,_universal", spool_dir.c_str(), log_file.c_str(),
        log_level(option(num_options, options, "log-level", "info")), nullptr, false);
    if (!system)
        return nullptr;
    // Localhost only unless the admin names a host (or "*" for every address).
    papplSystemAddListeners(system, option(num_options, options, "listen-hostname", "localhost").c_str());
    papplSystemSetPrinterDrivers(system, (int)g_driver_list.size(), g_driver_list.data(), autoadd, printer_created,
                                 fill_driver_data, nullptr);
    for (bool gdi : {false, true}) {
        papplSystemAddMIMEFilter(system, "application/pdf", model_device_format(gdi), print_pdf_document, nullptr);
        // Ours, found before PAPPL's own image filters (which go to raster).
        for (const char *image : {"image/jpeg", "image/png"})
            papplSystemAddMIMEFilter(system, image, model_device_format(gdi), print_image_document, nullptr);
    }
    papplSystemSetFooterHTML(system, "Kest Printer Application");
    pappl_version_t version{};
    strncpy(version.name, "kest-printer-app", sizeof version.name - 1);
    strncpy(version.sversion, kVersion, sizeof version.sversion - 1);
    version.version[0] = 1;
    papplSystemSetVersions(system, 1, &version);

    g_state_file = state_dir + "/state";
    papplSystemLoadState(system, g_state_file.c_str());
    papplSystemSetSaveCallback(system, (pappl_save_cb_t)papplSystemSaveState, (void *)g_state_file.c_str());
    return system;
}

}  // namespace

int main(int argc, char *argv[])
{
    // A client or device that goes away must end its connection, not the server.
    signal(SIGPIPE, SIG_IGN);
    return papplMainloop(argc, argv, kVersion, "Kest Printer Application", 0, nullptr, autoadd, fill_driver_data,
                         nullptr, nullptr, make_system, nullptr, nullptr);
}
