// IPP job attributes to PPD choices, the way the scheduler marks a queue's
// PPD before it starts the filters.
#include "job_options.h"

#include <cstdio>
#include <cstdlib>

namespace {

// A size the list does not name exactly may still be one of its sizes by
// its dimensions (a client sending media-col with size only).
const IppChoice *find_size(const ModelDriver &m, const pappl_media_col_t &media)
{
    if (const IppChoice *c = find_ipp_choice(m.sizes, media.size_name))
        return c;
    for (const IppChoice &c : m.sizes) {
        pwg_media_t *size = pwgMediaForPWG(c.ipp.c_str());
        if (size && abs(size->width - media.size_width) <= 100 && abs(size->length - media.size_length) <= 100)
            return &c;
    }
    return nullptr;
}

void add(std::string &out, const std::string &name, const std::string &value)
{
    if (!out.empty())
        out += ' ';
    out += name + '=' + value;
}

// The job's own value of an attribute, empty when the client sent none.
std::string job_keyword(pappl_job_t *job, const char *name)
{
    ipp_attribute_t *attr = papplJobGetAttribute(job, name);
    const char *value = attr ? ippGetString(attr, 0, nullptr) : nullptr;
    return value ? value : "";
}

const char *duplex_choice(pappl_sides_t sides)
{
    if (sides == PAPPL_SIDES_TWO_SIDED_LONG_EDGE)
        return "DuplexNoTumble";
    if (sides == PAPPL_SIDES_TWO_SIDED_SHORT_EDGE)
        return "DuplexTumble";
    return "None";
}

// The resolution the job names, or else the one of its print quality:
// draft the lowest, high the highest, normal the PPD's default.
const std::string &resolution_choice(const ModelDriver &m, pappl_job_t *job, const pappl_pr_options_t &o)
{
    const IppChoice *lowest = &m.resolutions.front(), *highest = lowest;
    for (const IppChoice &r : m.resolutions) {
        if (atoi(r.ipp.c_str()) == o.printer_resolution[0] && papplJobGetAttribute(job, "printer-resolution"))
            return r.ppd;
        if (atoi(r.ipp.c_str()) < atoi(lowest->ipp.c_str()))
            lowest = &r;
        if (atoi(r.ipp.c_str()) > atoi(highest->ipp.c_str()))
            highest = &r;
    }
    if (o.print_quality == IPP_QUALITY_DRAFT)
        return lowest->ppd;
    if (o.print_quality == IPP_QUALITY_HIGH)
        return highest->ppd;
    return m.resolutions.front().ppd;
}

}  // namespace

bool filter_options(const ModelDriver &m, pappl_job_t *job, const pappl_pr_options_t &o, std::string *out,
                    std::string *error)
{
    std::string text;
    const IppChoice *size = find_size(m, o.media);
    if (size) {
        add(text, "PageSize", size->ppd);
    } else if (o.media.size_width >= m.custom_min[0] && o.media.size_width <= m.custom_max[0] &&
               o.media.size_length >= m.custom_min[1] && o.media.size_length <= m.custom_max[1] &&
               m.custom_max[0] > 0) {
        char custom[64];
        snprintf(custom, sizeof custom, "Custom.%.2fx%.2f", o.media.size_width * 72.0 / 2540.0,
                 o.media.size_length * 72.0 / 2540.0);
        add(text, "PageSize", custom);
    } else {
        *error = std::string("media \"") + o.media.size_name + "\" is not offered";
        return false;
    }
    if (const IppChoice *source = find_ipp_choice(m.sources, o.media.source))
        add(text, "InputSlot", source->ppd);
    if (const IppChoice *type = find_ipp_choice(m.types, o.media.type))
        add(text, "MediaType", type->ppd);
    if (m.duplex)
        add(text, "Duplex", duplex_choice(o.sides));
    if (m.has_color_model) {
        bool color = !m.color_choice.empty() &&
                     (o.print_color_mode & (PAPPL_COLOR_MODE_COLOR | PAPPL_COLOR_MODE_AUTO));
        add(text, "ColorModel", color ? m.color_choice : "Grayscale");
    }
    if (!m.resolution_option.empty())
        add(text, m.resolution_option, resolution_choice(m, job, o));
    // Passed on as the scheduler passes them.
    if (papplJobGetAttribute(job, "orientation-requested") && o.orientation_requested >= IPP_ORIENT_PORTRAIT &&
        o.orientation_requested <= IPP_ORIENT_REVERSE_PORTRAIT)
        add(text, "orientation-requested", std::to_string((int)o.orientation_requested));
    if (ipp_attribute_t *ranges = papplJobGetAttribute(job, "page-ranges")) {
        std::string list;
        for (int i = 0; i < ippGetCount(ranges); i++) {
            int upper = 0;
            int lower = ippGetRange(ranges, i, &upper);
            list += (i ? "," : "") + std::to_string(lower) + "-" + std::to_string(upper);
        }
        add(text, "page-ranges", list);
    }
    const std::string scaling = job_keyword(job, "print-scaling");
    if (!scaling.empty())
        add(text, "print-scaling", scaling);
    *out = text;
    return true;
}
