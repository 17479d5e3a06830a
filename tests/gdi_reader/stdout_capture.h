// Runs code with standard output (or another descriptor) going to a temporary
// file and returns what it wrote: the GDI stream functions write to standard output.
#ifndef GDI_STDOUT_CAPTURE_H
#define GDI_STDOUT_CAPTURE_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gdi {

std::vector<uint8_t> captureStdout(const std::function<void()> &run);

// The same for any descriptor (e.g. STDERR_FILENO for the log lines).
std::vector<uint8_t> captureFd(int fd, const std::function<void()> &run);

// Standard output is the given file (e.g. "/dev/full") while `run` runs.
void withStdoutOn(const std::string &path, const std::function<void()> &run);

} // namespace gdi

#endif
