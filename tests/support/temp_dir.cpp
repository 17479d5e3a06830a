/*
 * Creates a private temporary folder for each test and removes it with all its content, and lists
 * the entries of a folder.
 */
#include "temp_dir.h"

#include <dirent.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

TempDir::TempDir()
{
    const char *tmp = getenv("TMPDIR");
    // TMPDIR when it is set and not empty, otherwise /tmp; mkdtemp fills in the XXXXXX in place
    // and creates the folder.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kest-test-XXXXXX";
    if (!mkdtemp(&pattern[0]))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    // The error_code form keeps the destructor from throwing; a failed removal is ignored.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> folder_entries(const std::string &path)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    // readdir's order is unspecified; sorting makes lists comparable between runs.
    std::sort(names.begin(), names.end());
    return names;
}
