// Encodes arbitrary bands and reads them back with the independent reader:
// besides memory errors, any band the reader does not rebuild exactly is a
// finding. Header bytes: colour kind, row bytes (2), rows, first row.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fd_capture.h"
#include "pclxl_reader.h"
#include "rawdata2pcl.h"

namespace {

// One device record serves every input; it is allocated once, and its job fields are reset on each
// run.
LPDEVDATA g_dev;

// Applies the same two-colour conversion to the expected rows that the reader's pixels must show;
// RGB and grey rows are expected unchanged.
void convert(int color, unsigned char *row, int n)
{
    if (color == 3)
        vl_convert_2color_cmky(row, n);
    else if (color >= 4 && color <= 6)
        vl_convert_2color_wr(row, n);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // calloc zeroes every field that is not set later.
    g_dev = (LPDEVDATA)std::calloc(1, sizeof(_tag_PDEVDATA));
    g_dev->cacheBuffer = (unsigned char *)std::malloc(PCLXL_CACHE_SIZE);
    g_dev->cacheBufferLen = PCLXL_CACHE_SIZE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The six header bytes are needed before any payload byte.
    if (size < 6)
        return 0;
    const int color = 1 + data[0] % 6;                 // 1 RGB, 2 grey, 3-6 two-colour
    const int bpp = color == 2 ? 1 : 3;
    // Pixel count is 1..700; for example, bytes 0x10 and 0x03 give 0x310 = 784, then 784 % 700 + 1
    // = 85.
    const int pixels = 1 + (data[1] | data[2] << 8) % 700;
    const int nSrcBytes = pixels * bpp;
    const int rows = 1 + data[3] % 64;
    // Up to three leading rows of the band come before the first encoded row.
    const int yStart = data[4] % 4;
    const bool masked = data[5] & 1;
    data += 6;
    size -= 6;
    // At least one payload byte is needed, since the band is filled with i % size.
    if (size == 0)
        return 0;
    // the band: the input repeated over every row
    std::vector<unsigned char> band((size_t)(yStart + rows) * nSrcBytes);
    for (size_t i = 0; i < band.size(); i++)
        band[i] = data[i % size];
    // The expected image skips the yStart rows above the first encoded row.
    std::vector<unsigned char> expect(band.begin() + (size_t)yStart * nSrcBytes, band.end());
    for (int r = 0; r < rows; r++)
        convert(color, &expect[(size_t)r * nSrcBytes], nSrcBytes);

    // Clears the job info so nothing from the previous input carries over.
    std::memset(&g_dev->jobinfo, 0, sizeof g_dev->jobinfo);
    g_dev->jobinfo.color = (unsigned char)color;
    g_dev->jobinfo.xres = g_dev->jobinfo.yres = 600;
    g_dev->jobinfo.copies = 1;
    std::strcpy(g_dev->jobinfo.papersize, "A4");
    g_dev->isNeedXor = masked;
    g_dev->cachesize = 0;
    std::vector<uint8_t> stream;
    {
        FdCapture out(1);
        TImg img = {pixels, rows, pixels, rows, 8 * bpp, 0, 0};
        // Builds a one-page, one-image job in order; the flush comes before the captured bytes are
        // read.
        GetJobHeader(g_dev);
        GetPageHeader(g_dev, 0, 0);
        BeginRasterData(g_dev, &img);
        BandRawData2PCL(g_dev, band.data(), nSrcBytes, yStart, pixels, rows);
        EndRasterData(g_dev);
        GetPageTailer(g_dev);
        GetJobTailer(g_dev);
        flushData(g_dev);
        stream = out.bytes();
    }
    if (masked)
        stream = pclxl::unmask(stream);
    pclxl::Stream st;
    // abort makes the fuzzer record the input: the stream fails to parse, does not hold exactly
    // one page with one image, or its pixels differ from the expected ones.
    if (!pclxl::parse(stream, st) || st.pages.size() != 1 || st.pages[0].images.size() != 1 ||
        st.pages[0].images[0].pixels != expect)
        std::abort();
    return 0;
}
