/* Small services shared by the filters: CUPS log helpers, file tests, truth
 * words, child wait reports, device URI and IEEE 1284 id, URL decoding, host
 * address, syslog audit lines and the registry of temporary files with their
 * secure clearing. Plain functions on process-wide state; not thread-safe. */
#ifndef VELORA_COMMON_H
#define VELORA_COMMON_H

#include <stdbool.h>
#include <stddef.h>
#include <sys/types.h>

#include "host_address.h"
#include "kest_text.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELORA_TEMP_FILE_SLOTS 1024
#define VELORA_TEMP_FILE_PATH_SIZE 1024
#define VELORA_SECRET_MASK "****"

/* Temporary-file registry of the process. */
extern char g_cups_temp_fileName_list[VELORA_TEMP_FILE_SLOTS][VELORA_TEMP_FILE_PATH_SIZE];
extern int g_current_cups_temp_fileName_count;
extern bool g_need_log_cups_temp_file;

/* Log helpers (standard error, CUPS log lines). */
void log_buf(const unsigned char *buf, size_t len);
void log_argv(int argc, char *argv[], const char *message);
void debug_line(int line);

/* Copies a URI into `out` without its user-info part ("user:pass@"), for
 * logging. Returns `out`. */
const char *velora_uri_for_log(const char *uri, char *out, size_t size);

/* True for options whose values are secrets (PinNum1-6, passwords). */
bool velora_is_secret_option(const char *name);

/* Copies a CUPS option string, replacing the values of secret options by
 * "****". Returns `out`. */
const char *velora_mask_option_string(const char *options, char *out, size_t size);

void clear_up_str(char *str);

int is_empty(const char *path);
bool is_access(const char *path);
bool is_true(const char *text);
bool is_false(const char *text);
int is_odd(int number);

int report_wait_status(pid_t pid, const char *name, int status);

const char *get_device_uri(void);
int query_1284_device_id(char *buf, int *len, bool wait);

int vl_hex2dec(char c);
void vl_urldecode(char *text);
bool get_model_serial_from_device_uri(char *uri, char *model, size_t model_size, int *model_len,
                                      char *serial, size_t serial_size, int *serial_len);


void add_filter_log(const char *user, int job_id, const char *doc_name, int pages, int copies,
                    const char *printer_name, const char *device_uri, int printed_pages);
void clear_mem_log(const char *printer_name, int job_id, const char *path, const void *mem,
                   long size, const char *operation);

/* Overwrites the whole file with `fill` in 8192-byte blocks (the file grows to
 * the next multiple of 8192) and syncs it. Returns the original length, or -1
 * when the file cannot be opened, written or synced. */
long OverWriteFile(const char *path, unsigned char fill);
bool clear_data(const char *make_and_model, const char *printer_name, const char *path, int job_id,
                bool overwrite);

int velora_TempFd(char *path, int size);
void velora_tempFd_setConfig(bool flag);
void velora_Clear_TempFdFile(const char *printer_name, int job_id);

#ifdef __cplusplus
}
#endif

#endif
