// Catches what code under test writes to standard output or standard error
// (the encoder writes its stream to standard output) into memory.
#ifndef OUTPUT_CAPTURE_H
#define OUTPUT_CAPTURE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

class OutputCapture {
public:
    explicit OutputCapture(int fd) : fd_(fd), file_(std::tmpfile())
    {
        flush();
        saved_ = dup(fd_);
        dup2(fileno(file_), fd_);
    }
    ~OutputCapture() { restore(); if (file_) std::fclose(file_); }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // Stops capturing and returns everything written meanwhile.
    std::vector<uint8_t> bytes()
    {
        restore();
        std::vector<uint8_t> out;
        std::rewind(file_);
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
            out.insert(out.end(), buf, buf + n);
        return out;
    }
    std::string text()
    {
        std::vector<uint8_t> b = bytes();
        return std::string(b.begin(), b.end());
    }

private:
    void flush() { std::fflush(fd_ == 1 ? stdout : stderr); }
    void restore()
    {
        if (saved_ < 0)
            return;
        flush();
        dup2(saved_, fd_);
        close(saved_);
        saved_ = -1;
    }
    int fd_;
    std::FILE *file_;
    int saved_ = -1;
};

#endif
