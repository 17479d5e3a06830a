// A model's offers as PAPPL's capability record.
#include "driver_caps.h"

#include "device_status.h"
#include "model_drivers.h"
#include "raster_document.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The IPP names of a list into PAPPL's array of `max` entries, or
// `fallback` alone when the PPD offers none; the count.
int ipp_names(const std::vector<IppChoice> &list, const char **out, int max, const char *fallback)
{
    // Entries beyond `max` are dropped silently. The stored pointers point into the model's own
    // strings, so the ModelDriver must outlive PAPPL's use of them.
    int n = 0;
    for (const IppChoice &c : list)
        if (n < max)
            out[n++] = c.ipp.c_str();
    // With no choices, the fallback keeps the count at 1, so data->source[0] and data->type[0],
    // read later in fill_media, always exist.
    if (n == 0)
        out[n++] = fallback;
    return n;
}

void fill_media(const ModelDriver &m, pappl_pr_driver_data_t *data)
{
    // Named sizes come first and the custom-range limits after them, all sharing PAPPL_MAX_MEDIA
    // entries, so a long size list can push the custom limits out.
    data->num_media = 0;
    for (const IppChoice &size : m.sizes)
        if (data->num_media < PAPPL_MAX_MEDIA)
            data->media[data->num_media++] = size.ipp.c_str();
    for (const std::string &limit : m.custom_range)
        if (data->num_media < PAPPL_MAX_MEDIA)
            data->media[data->num_media++] = limit.c_str();
    data->num_source = ipp_names(m.sources, data->source, PAPPL_MAX_SOURCE, "auto");
    data->num_type = ipp_names(m.types, data->type, PAPPL_MAX_TYPE, "stationery");
    data->left_right = data->bottom_top = m.margin;

    // Every tray holds the default size until the admin says otherwise.
    pappl_media_col_t &def = data->media_default;
    // front() is valid because fill_driver_data refuses a model with no sizes. A name
    // pwgMediaForPWG does not know falls back to 21000 by 29700 hundredths of a millimetre, which
    // is A4.
    pwg_media_t *size = pwgMediaForPWG(m.sizes.front().ipp.c_str());
    strncpy(def.size_name, m.sizes.front().ipp.c_str(), sizeof def.size_name - 1);
    def.size_width = size ? size->width : 21000;
    def.size_length = size ? size->length : 29700;
    def.left_margin = def.right_margin = def.top_margin = def.bottom_margin = m.margin;
    strncpy(def.source, data->source[0], sizeof def.source - 1);
    strncpy(def.type, data->type[0], sizeof def.type - 1);
    // Every source starts with a copy of the default media that differs only in its source name.
    // With two sources, both ready entries hold the first size and the first type.
    for (int i = 0; i < data->num_source; i++) {
        data->media_ready[i] = def;
        strncpy(data->media_ready[i].source, data->source[i], sizeof def.source - 1);
    }
}

void fill_resolutions(const ModelDriver &m, pappl_pr_driver_data_t *data)
{
    data->num_resolution = 0;
    for (const IppChoice &r : m.resolutions)
        if (data->num_resolution < PAPPL_MAX_RESOLUTION) {
            // atoi reads the leading digits of the IPP text, so "600dpi" gives 600. The same value
            // goes to both axes, so only square resolutions are offered.
            data->x_resolution[data->num_resolution] = atoi(r.ipp.c_str());
            data->y_resolution[data->num_resolution++] = atoi(r.ipp.c_str());
        }
    data->x_default = data->y_default = atoi(m.resolutions.front().ipp.c_str());
}

// What PAPPL 1.3 leaves out and IPP Everywhere clients look for.
ipp_t *extra_attributes()
{
    ipp_t *attrs = ippNew();
    ippAddBoolean(attrs, IPP_TAG_PRINTER, "preferred-attributes-supported", 0);
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-default", nullptr, "auto");
    ippAddString(attrs, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "print-rendering-intent-supported", nullptr, "auto");
    return attrs;
}

void identify(pappl_printer_t *printer, pappl_identify_actions_t, const char *message)
{
    // The devices have no light or sound to show which one they are; the
    // request is logged for the admin.
    papplLogPrinter(printer, PAPPL_LOGLEVEL_INFO, "Identify requested%s%s", message ? ": " : "",
                    message ? message : "");
}

}  // namespace

// PAPPL matches jobs to the filters registered for this format, so these two strings must match
// both the driver data and the MIME filter registration in make_system.
const char *model_device_format(bool gdi)
{
    return gdi ? "application/vnd.kest-gdi" : "application/vnd.kest-pclxl";
}

bool fill_driver_data(pappl_system_t *system, const char *driver_name, const char *, const char *,
                      pappl_pr_driver_data_t *data, ipp_t **attrs, void *)
{
    // A model with no sizes is refused as well, because fill_media reads its first size.
    const ModelDriver *m = find_model_driver(driver_name);
    if (!m || m->sizes.empty()) {
        papplLog(system, PAPPL_LOGLEVEL_ERROR, "No driver named \"%s\".", driver_name ? driver_name : "");
        return false;
    }
    // The const is cast away only for storage: print_pdf reads the model back from data.extension.
    data->extension = const_cast<ModelDriver *>(m);
    set_raster_callbacks(data);
    data->identify_cb = identify;
    data->status_cb = update_device_status;
    data->format = model_device_format(m->gdi);
    strncpy(data->make_and_model, m->description.c_str(), sizeof data->make_and_model - 1);
    // Every model reports the same fixed 30 pages per minute.
    data->ppm = 30;
    data->kind = PAPPL_KIND_DOCUMENT | PAPPL_KIND_ENVELOPE | PAPPL_KIND_POSTCARD;
    data->has_supplies = true;
    data->orient_default = IPP_ORIENT_PORTRAIT;
    data->identify_default = PAPPL_IDENTIFY_ACTIONS_DISPLAY;
    data->identify_supported = PAPPL_IDENTIFY_ACTIONS_DISPLAY;

    // Grey raster is always offered. sRGB and colour modes are added only when the model has a
    // colour choice, and otherwise the default is monochrome.
    data->raster_types = PAPPL_PWG_RASTER_TYPE_BLACK_8 | PAPPL_PWG_RASTER_TYPE_SGRAY_8;
    if (!m->color_choice.empty()) {
        data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_MONOCHROME;
        data->color_default = PAPPL_COLOR_MODE_AUTO;
        data->raster_types |= PAPPL_PWG_RASTER_TYPE_SRGB_8;
    } else {
        data->color_supported = PAPPL_COLOR_MODE_AUTO | PAPPL_COLOR_MODE_MONOCHROME;
        data->color_default = PAPPL_COLOR_MODE_MONOCHROME;
    }
    data->content_default = PAPPL_CONTENT_AUTO;
    data->quality_default = IPP_QUALITY_NORMAL;
    data->scaling_default = PAPPL_SCALING_AUTO;
    // One-sided is always offered, and duplex models add both two-sided modes.
    data->sides_supported = PAPPL_SIDES_ONE_SIDED;
    data->sides_default = PAPPL_SIDES_ONE_SIDED;
    if (m->duplex) {
        data->duplex = PAPPL_DUPLEX_NORMAL;
        data->sides_supported |= PAPPL_SIDES_TWO_SIDED_LONG_EDGE | PAPPL_SIDES_TWO_SIDED_SHORT_EDGE;
    }
    fill_resolutions(*m, data);
    fill_media(*m, data);
    *attrs = extra_attributes();
    return true;
}
