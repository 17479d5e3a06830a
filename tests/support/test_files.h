// Files of the tests: whole reads and writes, sizes, and where the test PDFs
// (kest_fixtures) and the generated PPDs are.
#ifndef KEST_TEST_FILES_H
#define KEST_TEST_FILES_H

#include <string>

void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
// File size in bytes, -1 when missing.
long long file_size(const std::string &path);
bool file_exists(const std::string &path);

// Path of a test PDF made by kest_fixtures ("text.pdf").
std::string fixture(const std::string &name);
// Path of a generated PPD ("kest-lx3100.ppd").
std::string generated_ppd(const std::string &name);

#endif
