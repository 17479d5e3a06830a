// kest-ppdgen <folder>: writes one PPD per model of the product table.
#include "ppd_writer.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// Writes the PPDs in the order ppd_model_rows gives and stops at the first model whose PPD cannot
// be made or written, so files already written stay in the folder. The exit status is 0 on
// success, 1 for a failed model or file, and 2 for bad usage.
int main(int argc, char *argv[])
{
    const char *usage = "usage: kest-ppdgen FOLDER\nWrites one PPD per model of the product table into FOLDER (which must exist).\n";
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    // Any first argument starting with '-' other than the help flags is refused as usage, so an
    // option-like word is never taken as a folder name.
    if (argc != 2 || argv[1][0] == '-') {
        fputs(usage, stderr);
        return 2;
    }
    const std::string folder = argv[1];
    const std::vector<const velora_product_properties *> rows = ppd_model_rows();
    for (const velora_product_properties *model : rows) {
        const velora_product_properties &row = *model;
        const std::string name = ppd_file_name(row);
        std::string error;
        const std::string text = make_model_ppd(row, &error);
        if (text.empty()) {
            fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            return 1;
        }
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out << text;
        // Flushing and testing the stream catches both a file that could not be opened and a write
        // that failed part way.
        if (!out.flush()) {
            fprintf(stderr, "kest-ppdgen: cannot write %s/%s\n", folder.c_str(), name.c_str());
            return 1;
        }
    }
    printf("%zu PPD files written to %s\n", rows.size(), folder.c_str());
    return 0;
}
