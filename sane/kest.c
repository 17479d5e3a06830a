/* The SANE backend "kest": the scanners of kest.conf and those found on
 * USB, each job run by a streaming kest-scan whose pages are handed to the
 * frontend one sane_start after another. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kest_backend.h"
#include "kest_sane_entry.h"

static kest_caps *g_caps;
static kest_device g_devices[KEST_MAX_DEVICES];
static int g_device_count;
static SANE_Device g_sane_devices[KEST_MAX_DEVICES];
static const SANE_Device *g_device_list[KEST_MAX_DEVICES + 1];
/* Handles still open at sane_exit are closed there, their jobs with them. */
static kest_handle *g_handles;

static void add_usb_devices(void)
{
    for (int i = 0; i < g_caps->attached_count && g_device_count < KEST_MAX_DEVICES; ++i) {
        const kest_model *model = kest_caps_find(g_caps, g_caps->attached[i]);
        if (!model)
            continue;
        kest_device *d = &g_devices[g_device_count++];
        d->model = *model;
        strcpy(d->address, "usb");
        snprintf(d->sane_name, sizeof(d->sane_name), "usb:%s", model->name);
    }
}

/* What kest-scan offers and finds on USB, and kest.conf's scanners. Done
 * again at each listing, so a scanner plugged in after sane_init shows up
 * (open handles hold copies of their devices). */
static SANE_Status load_devices(void)
{
    g_device_count = 0;
    if (!g_caps)
        g_caps = calloc(1, sizeof(*g_caps));
    if (!g_caps)
        return SANE_STATUS_NO_MEM;
    /* Without kest-scan there is nothing to list, which is no error. */
    if (kest_caps_load(g_caps) != SANE_STATUS_GOOD)
        return SANE_STATUS_GOOD;
    g_device_count = kest_conf_load(g_caps, g_devices, KEST_MAX_DEVICES);
    add_usb_devices();
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kest_init(SANE_Int *version_code, SANE_Auth_Callback authorize)
{
    (void)authorize;
    if (version_code)
        *version_code = SANE_VERSION_CODE(1, 0, 1);
    return load_devices();
}

void sane_kest_exit(void)
{
    while (g_handles)
        sane_kest_close(g_handles);
    free(g_caps);
    g_caps = NULL;
    g_device_count = 0;
}

SANE_Status sane_kest_get_devices(const SANE_Device ***device_list, SANE_Bool local_only)
{
    const SANE_Status status = load_devices();
    if (status != SANE_STATUS_GOOD)
        return status;
    int count = 0;
    for (int i = 0; i < g_device_count; ++i) {
        const kest_device *d = &g_devices[i];
        if (local_only && strcmp(d->address, "usb") != 0)
            continue;
        SANE_Device *s = &g_sane_devices[count];
        s->name = d->sane_name;
        /* Frontends show vendor and model side by side: the model's name
         * without the vendor's word in front. */
        s->vendor = "Kest";
        s->model = strncmp(d->model.name, "Kest ", 5) == 0 ? d->model.name + 5 : d->model.name;
        s->type = "multi-function peripheral";
        g_device_list[count++] = s;
    }
    g_device_list[count] = NULL;
    *device_list = g_device_list;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kest_open(SANE_String_Const name, SANE_Handle *handle)
{
    const kest_device *found = NULL;
    for (int i = 0; i < g_device_count && !found; ++i) {
        if (!name || !*name || strcmp(name, g_devices[i].sane_name) == 0)
            found = &g_devices[i];
    }
    if (!found)
        return SANE_STATUS_INVAL;
    kest_handle *h = calloc(1, sizeof(*h));
    if (!h)
        return SANE_STATUS_NO_MEM;
    h->device = *found;
    h->child.fd = -1;
    kest_options_init(h);
    h->next = g_handles;
    g_handles = h;
    *handle = h;
    return SANE_STATUS_GOOD;
}

void sane_kest_cancel(SANE_Handle handle)
{
    kest_handle *h = handle;
    h->cancelled = 1;
    kest_child_stop(&h->child);
    h->page_known = 0;
    h->remaining = 0;
    h->pages = 0;
}

void sane_kest_close(SANE_Handle handle)
{
    sane_kest_cancel(handle);
    for (kest_handle **link = &g_handles; *link; link = &(*link)->next) {
        if (*link == handle) {
            *link = ((kest_handle *)handle)->next;
            break;
        }
    }
    free(handle);
}

const SANE_Option_Descriptor *sane_kest_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    kest_handle *h = handle;
    return option >= 0 && option < KEST_OPT_COUNT ? &h->desc[option] : NULL;
}

SANE_Status sane_kest_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void *value,
                                     SANE_Int *info)
{
    return kest_options_control(handle, option, action, value, info);
}

SANE_Status sane_kest_get_parameters(SANE_Handle handle, SANE_Parameters *params)
{
    const kest_handle *h = handle;
    if (!params)
        return SANE_STATUS_INVAL;
    if (!h->page_known) {
        kest_options_parameters(h, params);
        return SANE_STATUS_GOOD;
    }
    memset(params, 0, sizeof(*params));
    params->format = h->page.channels == 3 ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    params->last_frame = SANE_TRUE;
    params->depth = h->page.depth;
    params->pixels_per_line = h->page.width;
    params->lines = h->page.height;
    params->bytes_per_line = h->page.bytes_per_line;
    return SANE_STATUS_GOOD;
}

/* The end of a job's stream: how it ended, as sane_start reports it. */
static SANE_Status end_of_job(kest_handle *h)
{
    SANE_Status status = kest_child_finish(&h->child);
    /* A feeder job that ended well has run out of sheets. */
    if (status == SANE_STATUS_GOOD)
        status = kest_options_feeder(h) || h->pages > 0 ? SANE_STATUS_NO_DOCS : SANE_STATUS_IO_ERROR;
    h->pages = 0;
    return status;
}

SANE_Status sane_kest_start(SANE_Handle handle)
{
    kest_handle *h = handle;
    if (h->remaining > 0)
        return SANE_STATUS_DEVICE_BUSY;
    h->page_known = 0;
    h->cancelled = 0;
    /* A flatbed job has one page; the next start is a new job. */
    if (!kest_options_feeder(h) && h->child.pid > 0)
        kest_child_finish(&h->child);
    if (h->child.pid <= 0) {
        char *argv[32];
        SANE_Status status = kest_options_job(h, argv, 32);
        if (status == SANE_STATUS_GOOD)
            status = kest_child_start(&h->child, argv);
        if (status != SANE_STATUS_GOOD)
            return status;
        h->pages = 0;
    }
    const SANE_Status status = kest_child_header(&h->child, &h->page);
    /* A cancel while the device was working stops the child under us. */
    if (h->cancelled) {
        kest_child_stop(&h->child);
        return SANE_STATUS_CANCELLED;
    }
    if (status == SANE_STATUS_EOF)
        return end_of_job(h);
    if (status != SANE_STATUS_GOOD) {
        kest_child_stop(&h->child);
        return status;
    }
    h->page_known = 1;
    h->remaining = (long long)h->page.bytes_per_line * h->page.height;
    ++h->pages;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_kest_read(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length)
{
    kest_handle *h = handle;
    *length = 0;
    if (!h->page_known)
        return SANE_STATUS_CANCELLED;
    if (h->remaining == 0) {
        /* A flatbed job has one page: its program is done. */
        if (!kest_options_feeder(h) && h->child.pid > 0)
            kest_child_finish(&h->child);
        return SANE_STATUS_EOF;
    }
    const SANE_Int want = h->remaining < max_length ? (SANE_Int)h->remaining : max_length;
    const SANE_Status status = kest_child_read(&h->child, data, want, length);
    if (status == SANE_STATUS_GOOD && !h->cancelled) {
        h->remaining -= *length;
        if (h->page.depth == 8)
            kest_options_tone(h, data, *length);
        return SANE_STATUS_GOOD;
    }
    /* The stream broke off inside the page, or the frontend cancelled. */
    h->page_known = 0;
    h->remaining = 0;
    if (h->cancelled) {
        *length = 0;
        kest_child_stop(&h->child);
        return SANE_STATUS_CANCELLED;
    }
    const SANE_Status ended = kest_child_finish(&h->child);
    return ended == SANE_STATUS_GOOD || ended == SANE_STATUS_NO_DOCS ? SANE_STATUS_IO_ERROR : ended;
}

SANE_Status sane_kest_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    (void)handle;
    return non_blocking ? SANE_STATUS_UNSUPPORTED : SANE_STATUS_GOOD;
}

SANE_Status sane_kest_get_select_fd(SANE_Handle handle, SANE_Int *fd)
{
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}
