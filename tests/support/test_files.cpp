/*
 * Whole-file reads and writes, size and existence checks, and the paths of fixture PDFs and
 * generated PPDs, built from the KEST_FIXTURE_DIR and KEST_GENERATED_PPD_DIR macros.
 */
#include "test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

void write_file(const std::string &path, const std::string &content)
{
    // Binary mode writes the bytes as they are; a file that cannot be opened is silently left
    // unwritten.
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // A missing or unreadable file reads as an empty string.
    s << in.rdbuf();
    return s.str();
}

long long file_size(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool file_exists(const std::string &path)
{
    // F_OK checks existence only, not any permission.
    return access(path.c_str(), F_OK) == 0;
}

std::string fixture(const std::string &name)
{
    return std::string(KEST_FIXTURE_DIR) + "/" + name;
}

std::string generated_ppd(const std::string &name)
{
    return std::string(KEST_GENERATED_PPD_DIR) + "/" + name;
}
