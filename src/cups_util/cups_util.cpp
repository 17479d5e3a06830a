// Query primitives over the PPD and the CUPS option string.
#include "cups_util.h"

#include "velora_common.h"

#include <cstdio>
#include <cstring>
#include <strings.h>


int get_option_value(ppd_file_t *ppd, int num_options, cups_option_t *options, const char *name, char *out,
                     int size)
{
    if (!name || !*name || !out || size < 0)
        return 0;
    out[0] = '\0';
    const char *value = nullptr;
    bool marked = false;
    if (ppd) {
        ppd_choice_t *choice = ppdFindMarkedChoice(ppd, name);
        if (choice) {
            value = choice->choice;
            marked = true;
        }
    }
    if (!value && num_options > 0 && options)
        value = cupsGetOption(name, num_options, options);
    if (!value || !*value)
        return 0;
    int len = (int)strlen(value);
    if (len > size) {
        fprintf(stderr, "DEBUG: Length of temp buffer is too long to copy to dest buffer. %d %d\n", len, size);
        return 0;
    }
    memcpy(out, value, (size_t)len + 1);
    {
        char safe_name[256], safe_value[1024];
        kest_log_safe(name, safe_name, sizeof safe_name);
        kest_log_safe(velora_is_secret_option(name) ? VELORA_SECRET_MASK : value, safe_value, sizeof safe_value);
        fprintf(stderr, "DEBUG: Get option value: %s %s (%s).\n", safe_name, safe_value, marked ? "marked" : "not mark");
    }
    return len;
}

bool is_option_selected(ppd_file_t *ppd, int num_options, cups_option_t *options, const char *name,
                        const char *value)
{
    if (!options || num_options <= 0 || !name || !*name || !value || !*value)
        return false;
    if (ppd && ppdIsMarked(ppd, name, value))
        return true;
    const char *given = cupsGetOption(name, num_options, options);
    return given && strncasecmp(given, value, strlen(value)) == 0;
}

int get_attr_value(ppd_file_t *ppd, const char *name, char *out, int size)
{
    if (!ppd || !name || !out || size < 0)
        return 0;
    out[0] = '\0';
    ppd_attr_t *attr = ppdFindAttr(ppd, name, nullptr);
    if (!attr || !attr->value || !*attr->value)
        return 0;
    int len = (int)strlen(attr->value);
    if (len > size) {
        fprintf(stderr, "DEBUG: Length of temp buffer is too long to copy to dest buffer.\n");
        return 0;
    }
    memcpy(out, attr->value, (size_t)len + 1);
    return len;
}

bool is_ppd_find_option(ppd_file_t *ppd, const char *name)
{
    return ppd && name && ppdFindOption(ppd, name) != nullptr;
}

bool get_ppd_pagesize(ppd_file_t *ppd, const char *size_name, float *width, float *length)
{
    if (!ppd || !size_name || !*size_name)
        return false;
    ppd_size_t *size = ppdPageSize(ppd, size_name);
    if (!size)
        return false;
    if (width)
        *width = size->width;
    if (length)
        *length = size->length;
    return true;
}
