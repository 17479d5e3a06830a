/*
 * Creates temporary files and launches Ghostscript, the scaling script and pdftopdf. Each runner
 * builds a word list whose first entry becomes argv[0], ends it with a null pointer and passes it
 * to velora_run_tool with no input descriptor. Standard output goes to the log for Ghostscript and
 * the script; pdftopdf writes to a descriptor chosen by the caller.
 */
#include "pdf_tools.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "velora_common.h"
#include "pdf_attr.h"
#include "tool_run.h"

namespace {

int run(const char *path, const std::vector<std::string> &words, const char *name, int out_fd)
{
    // The pointers borrow each string's storage, which stays valid because words outlives the
    // call.
    std::vector<const char *> argv;
    argv.reserve(words.size() + 1);
    for (const std::string &w : words)
        argv.push_back(w.c_str());
    argv.push_back(nullptr);
    return velora_run_tool(path, argv.data(), -1, out_fd, name);
}

} // namespace

int velora_new_temp_fd(char *path, int size, const char *failure)
{
    // Cleared first, so a failed creation always leaves an empty path.
    path[0] = '\0';
    int fd = velora_TempFd(path, size);
    if (fd < 0) {
        fputs(failure, stderr);
        path[0] = '\0';
    }
    return fd;
}

bool velora_new_temp(char *path, int size, const char *failure)
{
    int fd = velora_new_temp_fd(path, size, failure);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

bool velora_has_content(const char *path)
{
    return path && path[0] && is_empty(path) == 0;
}

int velora_run_gs(const std::vector<std::string> &args)
{
    std::vector<std::string> words{"gs"};
    words.insert(words.end(), args.begin(), args.end());
    /* Ghostscript writes the document to a named file; its standard output
     * carries only messages, which belong in the log. */
    return run(g_gs_path, words, "gs", STDERR_FILENO);
}

int velora_run_pdfscale(const std::vector<std::string> &args)
{
    // The script is started through /bin/bash, with the script path as its first argument.
    std::vector<std::string> words{"bash", g_pdfscale_path};
    words.insert(words.end(), args.begin(), args.end());
    return run("/bin/bash", words, "pdfscale", STDERR_FILENO);
}

int velora_run_pdftopdf(const char *argv0, const char *job, const char *user, const char *title,
                        const char *copies, const std::string &options, const char *input,
                        int out_fd)
{
    std::vector<std::string> words{argv0, job, user, title, copies ? copies : "1", options, input};
    return run(g_pdftopdf_path, words, "pdftopdf", out_fd);
}

// Each '%' is doubled, so "/tmp/a%d" becomes "/tmp/a%%d".
std::string velora_gs_output_name(const char *path)
{
    std::string name;
    for (const char *p = path; *p; ++p) {
        name += *p;
        if (*p == '%')
            name += '%';
    }
    return name;
}

void velora_set_path(char *dest, const char *src)
{
    // Copying onto itself is skipped. Longer paths are cut to VELORA_PDF_PATH_SIZE - 1 characters.
    if (dest != src)
        snprintf(dest, VELORA_PDF_PATH_SIZE, "%s", src);
}
