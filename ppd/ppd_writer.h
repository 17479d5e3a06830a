// Writes the PPD text of one model from its product row and its series.
#ifndef KEST_PPD_WRITER_H
#define KEST_PPD_WRITER_H

#include "series_profile.h"
#include "velora_printer.h"

#include <string>

// The model code of a row ("LX3100" from "MDL:LX3100;").
std::string model_code(const velora_product_properties &row);

// The PPD file name of a row ("kest-lx3100.ppd").
std::string ppd_file_name(const velora_product_properties &row);

// The PPD text, or an empty text with `error` set when the series profile
// names a choice that the series' translation tables do not know.
std::string make_ppd(const velora_product_properties &row, const SeriesProfile &profile, std::string *error);

#endif
