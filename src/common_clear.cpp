// Syslog audit lines, secure clearing and the registry of temporary files.
#include "velora_common.h"
#include "kest_fdio.h"

#include <cups/cups.h>

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

// Paths of registered temporary files, newest last; g_current_cups_temp_fileName_count is the
// number of filled slots.
char g_cups_temp_fileName_list[VELORA_TEMP_FILE_SLOTS][VELORA_TEMP_FILE_PATH_SIZE];
int g_current_cups_temp_fileName_count = 0;
bool g_need_log_cups_temp_file = false;

namespace {

const size_t kClearBlock = 8192;
// One slot of the table is never filled, because registration stops at VELORA_TEMP_FILE_SLOTS - 1
// entries.
const int kRegistryLimit = VELORA_TEMP_FILE_SLOTS - 1;

// Temporary files created while the registry was full: not registered, but
// still removed at the end of the job so that no print data stays behind.
std::vector<std::string> &unregistered_temp_files()
{
    static std::vector<std::string> files;
    return files;
}

// Audit lines are at most 1023 bytes; a longer line is cut at a character
// boundary so that the texts stay valid UTF-8.
void write_syslog(const char *ident, char *line)
{
    size_t len = strlen(line);
    if (len > 1023) {
        len = 1023;
        // Backs off over UTF-8 continuation bytes (10xxxxxx), so the cut falls just before a
        // character's lead byte.
        while (len > 0 && ((unsigned char)line[len] & 0xC0) == 0x80)
            len--;
        line[len] = '\0';
    }
    // The log is opened and closed for each line, so each caller's ident ("velora" or
    // "kest-clear") labels its own lines.
    openlog(ident, LOG_CONS, LOG_LOCAL0);
    syslog(LOG_INFO, "%s", line);
    closelog();
}

}  // namespace

void add_filter_log(const char *user, int job_id, const char *doc_name, int pages, int copies,
                    const char *printer_name, const char *device_uri, int printed_pages)
{
    if (!user || !doc_name || !printer_name || !device_uri)
        return;
    char ip[VELORA_HOST_IP_SIZE] = "";
    char mac[VELORA_HOST_MAC_SIZE] = "";
    // IP and MAC are looked up only for URIs that don't contain "usb"; for those that do they stay
    // empty.
    if (!strstr(device_uri, "usb"))
        get_host_ip_and_mac(ip, sizeof ip, mac, sizeof mac);

    char host[128] = "";
    // The buffer is zero-initialised and one byte is held back, so the name stays terminated even
    // when gethostname truncates it.
    gethostname(host, sizeof host - 1);
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char when[80];
    snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);

    char safe_user[512], safe_doc[512], safe_printer[512], safe_uri[1024];
    kest_log_safe(user, safe_user, sizeof safe_user);
    kest_log_safe(doc_name, safe_doc, sizeof safe_doc);
    kest_log_safe(printer_name, safe_printer, sizeof safe_printer);
    velora_uri_for_log(device_uri, safe_uri, sizeof safe_uri);

    char line[4096];
    // The cancelled-page field is pages minus printed_pages, e.g. 10 and 7 give 3.
    snprintf(line, sizeof line,
             "[filter_log_velora][%s %s]:用户=%s,JobID=%d,文档名称=%s,份数=%d,已打印页数=%d,取消页数=%d,"
             "打印机=%s,打印地址=%s,IP地址=%s,mac地址=%s",
             when, host, safe_user, job_id, safe_doc, copies, printed_pages, pages - printed_pages, safe_printer,
             safe_uri, ip, mac);
    write_syslog("velora", line);
}

void clear_mem_log(const char *printer_name, int job_id, const char *path, const void *mem, long size,
                   const char *operation)
{
    // Nothing is logged without a printer, a non-zero job, an operation, and either a path or an
    // address; a path takes priority.
    if (!printer_name || job_id == 0 || !operation || (!path && !mem))
        return;
    char record[512];
    if (path)
        snprintf(record, sizeof record, "临时文件路径=%s, 文件大小=%ld, 操作=%s", path, size, operation);
    else
        snprintf(record, sizeof record, "内存地址=%p, 内存大小=%ld, 操作=%s", mem, size, operation);
    char line[2048];
    snprintf(line, sizeof line, "[print-log]:打印机=%s, JobID=%d, %s", printer_name, job_id, record);
    write_syslog("kest-clear", line);
}

long OverWriteFile(const char *path, unsigned char fill)
{
    unsigned char block[kClearBlock];
    memset(block, fill, sizeof block);
    // O_NOFOLLOW makes open fail on a symbolic link, so the overwrite never lands on the link's
    // target.
    int fd = path ? open(path, O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (fd < 0) {
        fprintf(stderr, "open file error! \n");
        return -1;
    }
    off_t length = lseek(fd, 0, SEEK_END);
    bool ok = length >= 0 && lseek(fd, 0, SEEK_SET) == 0;
    // Writes whole blocks, length/8192 + 1 of them. A 10000-byte file gets 2 blocks (16384 bytes),
    // while the returned value stays the original 10000.
    for (off_t i = 0; ok && i < length / (off_t)kClearBlock + 1; i++)
        ok = kest_write_all(fd, block, sizeof block);
    ok = ok && fsync(fd) == 0;
    if (close(fd) != 0)
        ok = false;
    if (!ok) {
        fprintf(stderr, "ERROR: Unable to overwrite the temporary file.\n");
        return -1;
    }
    return (long)length;
}

bool clear_data(const char *make_and_model, const char *printer_name, const char *path, int job_id, bool overwrite)
{
    (void)make_and_model;
    // A missing file counts as already cleared.
    if (!path || access(path, F_OK) != 0) {
        fprintf(stderr, "打印数据不存在\n");
        return true;
    }
    bool ok = true;
    bool audited = overwrite && printer_name && job_id != 0;
    // Audited clearing writes ones then zeros and logs each pass; an unaudited overwrite makes one
    // zero pass.
    if (audited) {
        long ones = OverWriteFile(path, 0xFF);
        if (ones >= 0)
            clear_mem_log(printer_name, job_id, path, nullptr, ones, "写1");
        long zeros = OverWriteFile(path, 0x00);
        if (zeros >= 0)
            clear_mem_log(printer_name, job_id, path, nullptr, zeros, "写0");
        ok = ones >= 0 && zeros >= 0;
    } else if (overwrite) {
        ok = OverWriteFile(path, 0x00) >= 0;
    }
    // The file is removed even when an overwrite failed. Only a failed remove returns false at
    // once, and the deletion is logged only after it succeeds.
    if (remove(path) != 0)
        return false;
    if (audited)
        clear_mem_log(printer_name, job_id, path, nullptr, 0, "删除文件");
    return ok;
}

int velora_TempFd(char *path, int size)
{
    if (!path || size <= 0)
        return -1;
    // cupsTempFd writes the new name into path; a failed call or an empty name is not recorded.
    int fd = cupsTempFd(path, size);
    const char *stored = "";
    if (fd >= 0 && path[0]) {
        if (g_current_cups_temp_fileName_count < kRegistryLimit) {
            char *slot = g_cups_temp_fileName_list[g_current_cups_temp_fileName_count++];
            snprintf(slot, VELORA_TEMP_FILE_PATH_SIZE, "%s", path);
            stored = slot;
        } else {
            unregistered_temp_files().emplace_back(path);
        }
    }
    fprintf(stderr, "DEBUG: cupsTempFd create tmp file %s,stored %s.\n", path, stored);
    return fd;
}

void velora_tempFd_setConfig(bool flag)
{
    g_need_log_cups_temp_file = flag;
}

void velora_Clear_TempFdFile(const char *printer_name, int job_id)
{
    int count = g_current_cups_temp_fileName_count;
    fprintf(stderr, "DEBUG: cupsTempFd tmp file %d,stored.\n", count);
    // Clears the newest file first, each with the overwrite setting chosen through
    // velora_tempFd_setConfig.
    for (int i = count - 1; i >= 0; i--) {
        const char *path = g_cups_temp_fileName_list[i];
        fprintf(stderr, "DEBUG: tempfile %d/%d: %s.\n", i + 1, count, path);
        clear_data(nullptr, printer_name, path, job_id, g_need_log_cups_temp_file);
        unlink(path);
    }
    for (const std::string &path : unregistered_temp_files()) {
        clear_data(nullptr, printer_name, path.c_str(), job_id, g_need_log_cups_temp_file);
        unlink(path.c_str());
    }
    // Only the overflow list is emptied; the count of the fixed table is left unchanged.
    unregistered_temp_files().clear();
}
