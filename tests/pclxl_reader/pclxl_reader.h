// A reader of PCL XL streams (binary, low byte first), written from the
// format's published description and independent of our encoder: tests use
// it to check what the encoder and the filters emit.
//
// parse() walks the whole stream (PJL prefix, stream header, every tag, data
// type, attribute and embedded data block), checks the operator sequence
// (session, data source, pages, images) and rebuilds each page's images
// from their raster data (uncompressed or DeltaRow).
#ifndef PCLXL_READER_H
#define PCLXL_READER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pclxl {

// Attribute numbers.
enum Attr : uint8_t {
    kColorSpace = 0x03, kNullPen = 0x05, kMediaSize = 0x25, kMediaSource = 0x26, kMediaType = 0x27,
    kOrientation = 0x28, kPageAngle = 0x29, kPageOrigin = 0x2A, kPageScale = 0x2B, kROP3 = 0x2C,
    kTxMode = 0x2D, kCustomMediaSize = 0x2F, kCustomMediaSizeUnits = 0x30, kPageCopies = 0x31,
    kSimplexPageMode = 0x34, kDuplexPageMode = 0x35, kDuplexPageSide = 0x36, kBoundingBox = 0x42,
    kFillMode = 0x46, kPoint = 0x4C, kClipRegion = 0x53, kColorDepth = 0x62, kBlockHeight = 0x63,
    kColorMapping = 0x64, kCompressMode = 0x65, kDestinationSize = 0x67, kSourceHeight = 0x6B,
    kSourceWidth = 0x6C, kStartLine = 0x6D, kDataOrg = 0x82, kMeasure = 0x86, kSourceType = 0x88,
    kUnitsPerMeasure = 0x89, kErrorReport = 0x8F,
};

// Operator codes.
enum Op : uint8_t {
    kBeginSession = 0x41, kEndSession = 0x42, kBeginPage = 0x43, kEndPage = 0x44,
    kOpenDataSource = 0x48, kCloseDataSource = 0x49, kPopGS = 0x60, kPushGS = 0x61,
    kSetClipRectangle = 0x68, kSetColorSpace = 0x6A, kSetCursor = 0x6B, kSetFillMode = 0x6E,
    kSetPageDefaultCTM = 0x74, kSetPageOrigin = 0x75, kSetPageRotation = 0x76, kSetPageScale = 0x77,
    kSetPaintTxMode = 0x78, kSetPenSource = 0x79, kSetROP = 0x7B, kSetSourceTxMode = 0x7C,
    kBeginImage = 0xB0, kReadImage = 0xB1, kEndImage = 0xB2,
};

struct Attribute {
    uint16_t id = 0;
    uint8_t type_tag = 0;          // the data type tag that carried the value
    bool array = false;
    std::vector<double> values;    // 1 (scalar), 2 (xy), 4 (box) or n (array) numbers
    std::vector<uint8_t> bytes;    // the elements of a ubyte array

    long integer(size_t i = 0) const { return i < values.size() ? (long)values[i] : 0; }
    std::string text() const { return std::string(bytes.begin(), bytes.end()); }
};

struct Operator {
    uint8_t code = 0;
    size_t offset = 0;             // stream offset of its first attribute (or of itself)
    size_t end = 0;                // offset after it and its embedded data
    std::vector<Attribute> attributes;
    std::vector<uint8_t> data;     // embedded data that followed it

    const Attribute *find(uint16_t id) const;
};

struct Image {
    long x = 0, y = 0;             // cursor on the page
    long src_width = 0, src_height = 0;
    long dst_width = 0, dst_height = 0;
    int bytes_per_pixel = 1;       // 1 grey, 3 RGB
    std::vector<uint8_t> pixels;   // src_height rows of src_width pixels
    std::vector<bool> row_filled;  // which rows some ReadImage delivered
    std::vector<int> compressions; // compression mode of each ReadImage
};

struct Page {
    size_t begin_offset = 0, end_offset = 0;  // bytes from the first page attribute to EndPage
    std::vector<Attribute> setup;             // the attributes of BeginPage
    long copies = 1;
    int color_space = 0;                      // 1 grey, 2 RGB (last SetColorSpace)
    long page_angle = 0;
    long origin_x = 0, origin_y = 0;
    bool graphics = false;                    // PushGS seen (a non-blank page)
    std::vector<Image> images;

    // Integer value of a BeginPage attribute, or `fallback` when absent.
    long attr(uint16_t id, long fallback = -1) const;
    // MediaSize or MediaType given as a text.
    std::string text(uint16_t id) const;
};

struct Stream {
    std::string prefix;            // the UEL and PJL lines before the stream header
    std::string header;            // the stream header line, without its line feed
    std::string trailer;           // what follows the PCL XL part (the closing UEL)
    long units_x = 0, units_y = 0; // UnitsPerMeasure of the session
    std::vector<Operator> ops;
    std::vector<Page> pages;
    bool session_ended = false;
};

// Parses a whole stream; false with a description of the first problem.
bool parse(const std::vector<uint8_t> &bytes, Stream &out, std::string *error = nullptr);

// Composes the images of a page onto a white canvas of width x height pixels
// (bytes_per_pixel each), images placed at their cursor divided by `scale`
// and required to be drawn at exactly `scale` times their size.
bool compose(const Page &page, long width, long height, int bytes_per_pixel, int scale,
             std::vector<uint8_t> &canvas, std::string *error = nullptr);

// Undoes the exclusive-or masking of a stream (every byte with `key`).
std::vector<uint8_t> unmask(const std::vector<uint8_t> &bytes, uint8_t key = 0xA5);

// Decodes one DeltaRow-compressed row of `row.size()` bytes against `row`
// (the seed, updated in place); returns bytes consumed or 0 on error.
size_t decode_delta_row(const uint8_t *data, size_t size, std::vector<uint8_t> &row,
                        std::string *error = nullptr);

}  // namespace pclxl

#endif
