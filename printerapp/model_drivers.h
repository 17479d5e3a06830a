// The printer application's drivers: one per model that has a PPD, made from
// the same product table and PPD text as the CUPS queues, with the PPD's
// choices named as IPP names them.
#ifndef KEST_MODEL_DRIVERS_H
#define KEST_MODEL_DRIVERS_H

#include <string>
#include <vector>

// One PPD choice and the IPP keyword it is offered as.
struct IppChoice {
    std::string ipp;
    std::string ppd;
};

struct ModelDriver {
    std::string name;         // driver name, the PPD file name without ".ppd"
    std::string description;  // the model's nickname
    std::string device_id;    // IEEE 1284 device id of the model
    std::string ppd_path;     // the model's PPD, written by load_model_drivers
    bool gdi = false;         // host-based: gdifilter instead of xlfilter

    // What the PPD offers, first entry the PPD's default where it has one.
    std::vector<IppChoice> sizes;    // media (PWG size names) and PageSize
    std::vector<IppChoice> sources;  // media-source and InputSlot
    std::vector<IppChoice> types;    // media-type and MediaType
    std::vector<IppChoice> resolutions;  // dots per inch ("600") and the choice, the default first
    std::string resolution_option;       // "PrinterResolution", "DPI1200" or empty
    bool duplex = false;
    std::string color_choice;        // ColorModel choice for colour, empty for grey-only models
    bool has_color_model = false;    // the PPD has a ColorModel option
    int margin = 0;                  // page margins in hundredths of millimetres
    // Custom sizes (PageSize=Custom.WxH): the smallest and largest width and
    // length in hundredths of millimetres, all 0 when the PPD has none.
    int custom_min[2] = {0, 0}, custom_max[2] = {0, 0};
    std::vector<std::string> custom_range;  // its "custom_min_..." and "custom_max_..." media names
};

// Writes every model's PPD into `ppd_folder` (which must exist) and reads
// back what each offers. False with `error` set when a PPD cannot be made,
// written or read.
bool load_model_drivers(const std::string &ppd_folder, std::string *error);

// The drivers, in product-table order (empty before load_model_drivers).
const std::vector<ModelDriver> &model_drivers();

// The driver of that name, or null.
const ModelDriver *find_model_driver(const char *name);

// The PPD choice offered as `ipp` in `list`, or null.
const IppChoice *find_ipp_choice(const std::vector<IppChoice> &list, const char *ipp);

#endif
