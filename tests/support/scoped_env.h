// An environment variable set for one test.
#ifndef KEST_SCOPED_ENV_H
#define KEST_SCOPED_ENV_H

#include <string>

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

#endif
