// A fresh private folder for one test, removed with its content.
#ifndef KEST_TEMP_DIR_H
#define KEST_TEMP_DIR_H

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Names of the files in the folder, sorted.
    std::vector<std::string> files() const;

private:
    std::string path_;
};

#endif
