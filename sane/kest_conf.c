/* kest.conf: one network scanner a line, "MODEL ADDRESS" (the model's name
 * may hold spaces; the address is the last word, with an optional :PORT),
 * "#" starts a comment. Lines that name no known network model or no
 * usable address are skipped. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kest_backend.h"

#define KEST_CONF_NAME "kest.conf"

/* Characters of a host name, an IPv4 or IPv6 address and a port. */
static int is_address(const char *text)
{
    if (!*text)
        return 0;
    for (const char *p = text; *p; ++p) {
        if (!isalnum((unsigned char)*p) && !strchr(".-_:[]%", *p))
            return 0;
    }
    return 1;
}

static char *trim(char *text)
{
    while (isspace((unsigned char)*text))
        ++text;
    char *end = text + strlen(text);
    while (end > text && isspace((unsigned char)end[-1]))
        *--end = '\0';
    return text;
}

int kest_conf_line(const kest_caps *caps, const char *line, kest_device *device)
{
    char text[2 * KEST_NAME_LEN];
    if (strlen(line) >= sizeof(text))
        return -1;
    strcpy(text, line);
    char *hash = strchr(text, '#');
    if (hash)
        *hash = '\0';
    char *model = trim(text);
    if (!*model)
        return 0;
    char *space = model + strlen(model);
    while (space > model && !isspace((unsigned char)space[-1]))
        --space;
    if (space == model)
        return -1;
    const char *address = space;
    space[-1] = '\0';
    model = trim(model);
    const kest_model *row = kest_caps_find(caps, model);
    if (!row || !row->network || !is_address(address) || strlen(address) >= sizeof(device->address))
        return -1;
    memset(device, 0, sizeof(*device));
    device->model = *row;
    strcpy(device->address, address);
    /* SANE's dll backend puts "kest:" in front. */
    snprintf(device->sane_name, sizeof(device->sane_name), "%s", address);
    return 1;
}

/* kest.conf in the first folder of SANE_CONFIG_DIR (":"-separated; one
 * that ends in ":" goes on with the system folder) that has one. */
static FILE *open_conf(void)
{
    const char *dirs = getenv("SANE_CONFIG_DIR");
    char list[4096];
    if (!dirs || !*dirs)
        snprintf(list, sizeof(list), "%s", KEST_SANE_CONFIG_DIR);
    else if (dirs[strlen(dirs) - 1] == ':')
        snprintf(list, sizeof(list), "%s%s", dirs, KEST_SANE_CONFIG_DIR);
    else
        snprintf(list, sizeof(list), "%s", dirs);
    for (char *save = NULL, *dir = strtok_r(list, ":", &save); dir; dir = strtok_r(NULL, ":", &save)) {
        char path[4200];
        snprintf(path, sizeof(path), "%s/%s", dir, KEST_CONF_NAME);
        FILE *file = fopen(path, "re");
        if (file) {
            kest_debug(2, "reading %s", path);
            return file;
        }
    }
    return NULL;
}

/* A scanner is its address: a second line for it names it once more. */
static int listed(const kest_device *devices, int count, const kest_device *device)
{
    for (int i = 0; i < count; ++i) {
        if (strcmp(devices[i].sane_name, device->sane_name) == 0)
            return 1;
    }
    return 0;
}

int kest_conf_load(const kest_caps *caps, kest_device *devices, int max)
{
    FILE *file = open_conf();
    if (!file) {
        kest_debug(2, "no " KEST_CONF_NAME);
        return 0;
    }
    int count = 0;
    char line[2 * KEST_NAME_LEN];
    for (int number = 1; fgets(line, sizeof(line), file); ++number) {
        const size_t len = strlen(line);
        if (len > 0 && line[len - 1] != '\n' && !feof(file)) {
            /* Too long to be a scanner: skip the rest of it. */
            int c;
            while ((c = fgetc(file)) != EOF && c != '\n') {
            }
            kest_debug(1, KEST_CONF_NAME ":%d: line too long, skipped", number);
            continue;
        }
        kest_device device;
        const int result = kest_conf_line(caps, line, &device);
        if (result < 0)
            kest_debug(1, KEST_CONF_NAME ":%d: not \"MODEL ADDRESS\" of a network model, skipped", number);
        else if (result > 0 && listed(devices, count, &device))
            kest_debug(2, KEST_CONF_NAME ":%d: %s is listed already", number, device.address);
        else if (result > 0 && count < max)
            devices[count++] = device;
    }
    fclose(file);
    return count;
}
