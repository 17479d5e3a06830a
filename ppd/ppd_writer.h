// Writes the PPD text of one model from its product row and its series.
#ifndef KEST_PPD_WRITER_H
#define KEST_PPD_WRITER_H

#include "series_rules.h"
#include "velora_printer.h"

#include <string>
#include <vector>

// The model code of a row ("LX3100" from "MDL:LX3100;").
std::string model_code(const velora_product_properties &row);

// The PPD file name of a row ("kest-lx3100.ppd").
std::string ppd_file_name(const velora_product_properties &row);

// The rows that each describe one model's PPD: the first row of each PPD
// file name (the one a nickname look-up finds).
std::vector<const velora_product_properties *> ppd_model_rows();

// The PPD text, or an empty text with `error` set when the series' row has
// no PPD part or its PPD part names a choice that the series' translation
// tables do not know.
std::string make_ppd(const velora_product_properties &row, const velora_series_rules &rules, std::string *error);

// make_ppd with the row's own series rules.
std::string make_model_ppd(const velora_product_properties &row, std::string *error);

#endif
