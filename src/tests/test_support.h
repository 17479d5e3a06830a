// Small helpers shared by the tests of the filter library.
#ifndef KEST_TEST_SUPPORT_H
#define KEST_TEST_SUPPORT_H

#include <string>

// A fresh private folder, removed with its content when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Sets an environment variable for the object's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const char *value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
long file_size(const std::string &path);
bool file_exists(const std::string &path);

// Path of a generated PPD ("kest-lx3100.ppd").
std::string generated_ppd(const std::string &name);

#endif
