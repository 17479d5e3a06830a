// The engine's side of a band-mode job, for the tests: a device record like
// the one the engine prepares, and the call order of a whole job.
#ifndef BAND_JOB_H
#define BAND_JOB_H

#include <cstdint>
#include <vector>

#include "pclxl_reader.h"
#include "rawdata2pcl.h"

// A zeroed device record with its 8192-byte cache; `color` 2 is grey.
LPDEVDATA new_band_record(int color, int xres = 600);
void delete_band_record(LPDEVDATA dev);

struct BandPage {
    int width = 0, height = 0;
    int channels = 1;               // 1 grey, 3 RGB
    std::vector<uint8_t> pixels;    // top-down rows
};

// Runs GetJobHeader .. flushData over the pages, skipping white bands, as
// the engine does it (recording for collated copies starts after the job
// header); the stream goes to standard output.
void drive_band_job(LPDEVDATA dev, const std::vector<BandPage> &pages, int bandHeight = 128);

// drive_band_job, returning what went to standard output.
std::vector<uint8_t> run_band_job(LPDEVDATA dev, const std::vector<BandPage> &pages, int bandHeight = 128);

// A stream read back by the PCL XL reader; a stream it refuses fails the test.
pclxl::Stream parse_ok(const std::vector<uint8_t> &bytes);

#endif
