// Log helpers, file tests, truth words and child wait reports.
#include "velora_common.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace {

// Case-insensitive: a name is secret when it starts with PinNum or noPinNum, or contains passwd or
// password anywhere, e.g. "UserPassword" or "pinnum2".
bool is_secret_name_len(const char *name, size_t len)
{
    static const char *const secret_prefixes[] = {"PinNum", "noPinNum"};
    for (const char *prefix : secret_prefixes) {
        size_t n = strlen(prefix);
        if (len >= n && strncasecmp(name, prefix, n) == 0)
            return true;
    }
    for (size_t i = 0; i + 6 <= len; i++) {
        if (strncasecmp(name + i, "passwd", 6) == 0)
            return true;
        if (i + 8 <= len && strncasecmp(name + i, "password", 8) == 0)
            return true;
    }
    return false;
}

// Appends `text` to `out` (holding `used` bytes), cutting it to fit.
size_t append_cut(char *out, size_t size, size_t used, const char *text)
{
    // When out is already full nothing is copied; otherwise the copy is cut to leave room for the
    // terminator, e.g. size 8 and used 5 leave room for 2 bytes.
    if (used >= size)
        return used;
    size_t room = size - 1 - used;
    size_t n = strlen(text);
    if (n > room)
        n = room;
    memcpy(out + used, text, n);
    out[used + n] = '\0';
    return used + n;
}

}  // namespace

const char *velora_uri_for_log(const char *uri, char *out, size_t size)
{
    if (!out || size == 0)
        return "";
    out[0] = '\0';
    if (!uri)
        return out;
    // Only a URI containing "://" has an authority; any other URI is just made log-safe.
    const char *scheme_end = strstr(uri, "://");
    const char *authority = scheme_end ? scheme_end + 3 : nullptr;
    const char *at = nullptr;
    if (authority) {
        // The authority ends at the first '/', '?' or '#', so an '@' in the path is never taken
        // for user-info.
        size_t auth_len = strcspn(authority, "/?#");
        const char *p = static_cast<const char *>(memchr(authority, '@', auth_len));
        while (p) {  // the last '@' of the authority ends the user-info
            at = p;
            p = static_cast<const char *>(memchr(p + 1, '@', auth_len - (size_t)(p + 1 - authority)));
        }
    }
    char tmp[2048];
    if (at) {
        snprintf(tmp, sizeof tmp, "%.*s%s", (int)(authority - uri), uri, at + 1);
        return kest_log_safe(tmp, out, size);
    }
    return kest_log_safe(uri, out, size);
}

bool velora_is_secret_option(const char *name)
{
    return name && is_secret_name_len(name, strlen(name));
}

const char *velora_mask_option_string(const char *options, char *out, size_t size)
{
    if (!out || size == 0)
        return "";
    out[0] = '\0';
    if (!options)
        return out;
    size_t used = 0;
    const char *p = options;
    while (*p) {
        // Runs of spaces and tabs are copied byte by byte, so the masked string keeps its spacing.
        size_t blanks = strspn(p, " \t");
        char piece[2];
        for (size_t i = 0; i < blanks; i++) {
            piece[0] = p[i];
            piece[1] = '\0';
            used = append_cut(out, size, used, piece);
        }
        p += blanks;
        size_t token_len = strcspn(p, " \t");
        if (token_len == 0)
            break;
        const char *eq = static_cast<const char *>(memchr(p, '=', token_len));
        std::string token(p, token_len);
        // Only the value of a name=value token is replaced; the name and '=' are kept. In
        // "copies=2 PinNum=1234", copies=2 stays and 1234 is masked, and a token without '='
        // passes unchanged.
        if (eq && is_secret_name_len(p, (size_t)(eq - p)))
            token = std::string(p, (size_t)(eq - p) + 1) + VELORA_SECRET_MASK;
        used = append_cut(out, size, used, token.c_str());
        p += token_len;
    }
    return out;
}

void log_buf(const unsigned char *buf, size_t len)
{
    if (!buf)
        return;
    // Prints sixteen hex bytes per line, then a closing newline.
    for (size_t i = 0; i < len; i++) {
        fprintf(stderr, "%02x ", buf[i]);
        if ((i + 1) % 16 == 0)
            fputc('\n', stderr);
    }
    fputc('\n', stderr);
}

void log_argv(int argc, char *argv[], const char *message)
{
    if (!argv)
        return;
    char cmd[8200];
    size_t used = 0;
    cmd[0] = '\0';
    for (int i = 0; i < argc; i++) {
        char masked[8200];
        char safe[8200];
        // Each argument is masked before it is made log-safe. Secrets therefore reach neither the
        // per-argument line nor the joined cmd line, which is cut at 8199 bytes.
        kest_log_safe(velora_mask_option_string(argv[i] ? argv[i] : "", masked, sizeof masked), safe,
                        sizeof safe);
        if (message)
            fprintf(stderr, "DEBUG: %s argv[%d]:%s\n", message, i, safe);
        else
            fprintf(stderr, "DEBUG: argv[%d]:%s\n", i, safe);
        used = append_cut(cmd, sizeof cmd, used, safe);
        used = append_cut(cmd, sizeof cmd, used, " ");
    }
    fprintf(stderr, "cmd is %s\n", cmd);
}

void debug_line(int line)
{
    fprintf(stderr, "DEBUG: LINE %d\n", line);
}

void clear_up_str(char *str)
{
    if (!str)
        return;
    bool replaced = false;
    // Works in place, so the caller's string keeps the '?' replacements after logging.
    for (char *p = str; *p; p++) {
        unsigned char c = (unsigned char)*p;
        if (c < 0x20 || c == 0x7f) {
            *p = '?';
            replaced = true;
        }
    }
    fprintf(stderr, "DEBUG: str: %s\n", str);
    if (replaced)
        fprintf(stderr, "DEBUG: str need clear, str:%s\n", str);
}

// Returns -1 when the file cannot be opened (EINVAL for a null path), 1 when no byte can be read,
// and 0 when it has at least one byte.
int is_empty(const char *path)
{
    char safe[1024];
    kest_log_safe(path, safe, sizeof safe);
    FILE *fp = path ? fopen(path, "rb") : nullptr;
    if (!fp) {
        int err = path ? errno : EINVAL;
        fprintf(stderr, "DEBUG: The file \"%s\" can not open with error %d(%s).\n", safe, err, strerror(err));
        return -1;
    }
    unsigned char byte;
    size_t n = fread(&byte, 1, 1, fp);
    // errno is saved before fclose can change it. n != 1 covers both a zero-length file and a read
    // error, and both are reported as empty.
    int err = errno;
    fclose(fp);
    if (n != 1) {
        fprintf(stderr, "DEBUG: The file \"%s\" is empty with errno %d(%s)\n", safe, err, strerror(err));
        return 1;
    }
    return 0;
}

bool is_access(const char *path)
{
    if (!path || !*path) {
        fprintf(stderr, "DEBUG: The file path doesn't exist.\n");
        return false;
    }
    // Tests read permission only, for the real user ID as access(2) does.
    if (access(path, R_OK) == 0)
        return true;
    int err = errno;
    char safe[1024];
    fprintf(stderr, "DEBUG: The file \"%s\" is not access with error %d(%s).\n",
            kest_log_safe(path, safe, sizeof safe), err, strerror(err));
    return false;
}

bool is_true(const char *text)
{
    // Case-insensitive; null and any other word are neither true nor false.
    return text && (!strcasecmp(text, "yes") || !strcasecmp(text, "on") || !strcasecmp(text, "true"));
}

bool is_false(const char *text)
{
    return text && (!strcasecmp(text, "no") || !strcasecmp(text, "off") || !strcasecmp(text, "false"));
}

// The name is kept; the preparation filter's blank-page rule relies on this
// sense: 1 for an even number.
int is_odd(int number)
{
    return number % 2 == 0 ? 1 : 0;
}

int report_wait_status(pid_t pid, const char *name, int status)
{
    // A negative pid means the wait failed, and the errno it left is returned.
    if (pid < 0) {
        int err = errno;
        fprintf(stderr, "DEBUG: Wait returns an error %d, can not report wait status.\n", err);
        return err;
    }
    char safe[256];
    kest_log_safe(name && *name ? name : "unknown process", safe, sizeof safe);
    if (status == 0) {
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) exited with no errors.\n", (int)pid, safe);
        return 0;
    }
    // The low seven bits of a wait status hold the terminating signal; 15 (SIGTERM) is reported as
    // a normal end.
    int sig = status & 0x7f;
    if (sig == 15) {
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) was terminated normally with signal %d!\n", (int)pid, safe, sig);
        return sig;
    }
    if (sig != 0) {
        fprintf(stderr, "DEBUG: [velora] PID %d (%s) crashed on signal %d!\n", (int)pid, safe, sig);
        return sig;
    }
    // With no signal, the exit code sits in bits 8 to 15, e.g. status 0x0200 gives 2.
    int code = (status >> 8) & 0xff;
    fprintf(stderr, "DEBUG: [velora] PID %d (%s) stopped with status %d!\n", (int)pid, safe, code);
    return code;
}
