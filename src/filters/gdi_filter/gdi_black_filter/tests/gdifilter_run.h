// Runs the gdifilter program as CUPS would and collects what it produced:
// the command stream, the log, the exit status and the files it left behind.
#ifndef GDIFILTER_RUN_H
#define GDIFILTER_RUN_H

#include "gdi_reader.h"
#include "temp_dir.h"
#include "test_files.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gdifilter_test {

struct FilterRun {
    int status = -1;
    std::vector<uint8_t> stream;
    std::string log;
    std::vector<std::string> leftFiles; // in the job's TMPDIR afterwards
};

struct Queue {
    std::string ppd;     // PPD file
    gdi::Family family;  // command family of its model
};

// A private folder per test: TMPDIR of the job and the staging root holding
// the colour library (or not).
class Sandbox {
public:
    Sandbox();
    // Stages the colour library file as the filter loads it; an empty path stages none.
    void stageColorLib(const std::string &library);
    // A copy of a PPD with these PPD lines added (a device feature no model
    // of that family has).
    std::string ppdWith(const std::string &ppd, const std::string &lines);

    // argv: job user title copies options; `file` empty: the PDF comes on
    // standard input from `input`.
    FilterRun run(const Queue &q, const std::string &options, const std::string &input, bool onStdin = false,
            const std::string &copies = "1");
    // With `cancelAfter`, the job gets SIGTERM once its log holds that text.
    FilterRun runArgs(const std::vector<std::string> &args, const std::map<std::string, std::string> &env,
                      const std::string &stdinFile, const std::string &cancelAfter = "");

    const std::string &root() const { return dir_.path(); }
    // Where the job's standard output goes (the device); empty: a private file, read back as the stream.
    std::string devicePath;

private:
    TempDir dir_;
};

} // namespace gdifilter_test

#endif
