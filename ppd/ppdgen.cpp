// kest-ppdgen <folder>: writes one PPD per model of the product table.
#include "ppd_writer.h"
#include "velora_printer_internal.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

int main(int argc, char *argv[])
{
    const char *usage = "usage: kest-ppdgen FOLDER\nWrites one PPD per model of the product table into FOLDER (which must exist).\n";
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        fputs(usage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    std::set<std::string> written;
    for (const velora_product_properties &row : g_support_printers) {
        // Rows of one model share its PPD; the first row of the model (the
        // one a nickname look-up finds) describes it.
        const std::string name = ppd_file_name(row);
        if (!written.insert(name).second)
            continue;
        std::string error;
        const velora_series_rules *rules = get_velora_series_rules(row.model_series);
        const std::string text = rules ? make_ppd(row, *rules, &error) : "";
        if (!rules)
            error = "no rules for model series " + std::to_string((int)row.model_series);
        if (text.empty()) {
            fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
        if (!out.flush()) {
            fprintf(stderr, "kest-ppdgen: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    printf("%zu PPD files written to %s\n", written.size(), folder.c_str());
    return 0;
}
