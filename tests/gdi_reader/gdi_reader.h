// Reader of the GDI command streams that gdifilter writes, for tests: it
// checks the framing (command lengths, checksums, block signatures, stripe
// headers, data packages) and decodes every page image with jbigkit.
#ifndef GDI_READER_H
#define GDI_READER_H

#include "bilevel_image.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gdi {

enum class Family { C = 1, Z = 2, M = 3 };

struct Page {
    // PAGE_SPEC command (C, Z) or page parameters (M); -1 when absent.
    int paperSize = -1, mediaType = -1, resolutionX = -1, resolutionY = -1, tray = -1;
    int feedEdgeByte = -1, copies = -1, marginX = -1, marginY = -1, pageNum = -1;
    bool customPaper = false; // C, Z: the custom-paper command was present
    int physicalW = 0, physicalH = 0, printableW = 0, printableH = 0;
    std::map<uint16_t, uint32_t> paramsM;  // M: page parameters by number
    std::vector<uint16_t> paramOrderM;     // M: their order

    // Raster image command (C, Z) or JBIG parameters (M).
    int colorPlane = -1, depthPackingCompression = -1;
    int whlImgW = 0, whlImgH = 0, rasImgW = 0, rasImgH = 0;
    uint32_t compressedBytes = 0; // as written in the raster command
    std::vector<uint8_t> bihM;     // M: the 20 bytes of JBIG parameters
    std::vector<size_t> pieces;    // Z: coded bytes per stripe; M: bytes per data package
    std::vector<int> stripeRows;   // Z: rows per stripe
    std::vector<uint8_t> coverage; // Z: the three coverage bytes; C: the two
    int imageChecksum = -1;        // C: the value of the checksum command
    int codedSum = -1;             // C: what the checksum of the coded data must be
    bool formFeed = false;         // the page was ended

    BilevelImage image; // decoded; width in coder bit positions
};

struct Job {
    Family family = Family::C;
    std::vector<std::string> events; // every item in stream order ("00" for a separator)
    std::vector<std::string> pjl;    // PJL lines without line ends
    int jobParam = -1;
    long jobId = -1;
    int density = -1;
    std::vector<Page> pages;
    int manualDuplexCommands = 0;
    int machineDuplexCommands = 0;
    bool endOfJob = false;

    int count(const std::string &event) const;
};

// Reads a whole stream. False with the first fault (and its offset) in `error`.
bool readStream(const uint8_t *data, size_t len, Family family, Job &job, std::string &error);
bool readStream(const std::vector<uint8_t> &data, Family family, Job &job, std::string &error);

} // namespace gdi

#endif
