// A fresh private folder for one test, removed with its content.
#ifndef KEST_TEMP_DIR_H
#define KEST_TEMP_DIR_H

#include <string>
#include <vector>

// Names of the entries of a folder but "." and "..", sorted; empty when it
// cannot be read.
std::vector<std::string> folder_entries(const std::string &path);

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> files() const { return folder_entries(path_); }

private:
    std::string path_;
};

#endif
