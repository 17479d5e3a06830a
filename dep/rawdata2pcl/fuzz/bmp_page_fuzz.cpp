// Feeds arbitrary files to both image-mode page drivers. The first byte
// picks the driver, the colour model, the resolution and the white-band
// test; the rest is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "rawdata2pcl.h"

namespace {

const int kImageBuffer = 8 << 20;   // smaller than the product's, same checks
LPDEVDATA g_dev;
std::string g_path;

void reset(LPDEVDATA dev, uint8_t mode)
{
    TJobInfo &job = dev->jobinfo;
    std::memset(&job, 0, sizeof job);
    job.color = (mode & 1) ? 2 : 1;
    job.xres = job.yres = (mode & 2) ? 1200 : 600;
    job.copies = 1;
    job.duplex = (mode >> 3) & 3;
    job.compress_mode = (mode >> 5) & 1;
    std::strcpy(job.papersize, "A4");
    std::strcpy(job.papertype, "Plain");
    std::strcpy(job.source, "Tray1");
    dev->page = (mode >> 6) & 1;
    dev->cachesize = 0;
    dev->toalpages = 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    g_dev = (LPDEVDATA)std::calloc(1, sizeof(_tag_PDEVDATA));
    g_dev->cacheBuffer = (unsigned char *)std::malloc(PCLXL_CACHE_SIZE);
    g_dev->cacheBufferLen = PCLXL_CACHE_SIZE;
    g_dev->pImgBuf = (unsigned char *)std::malloc(kImageBuffer);
    g_dev->pImgBufLen = kImageBuffer;
    g_path = "/tmp/kest-bmp-fuzz-" + std::to_string(getpid()) + ".bmp";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    uint8_t mode = data[0];
    FILE *f = std::fopen(g_path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    reset(g_dev, mode);
    if (mode & 4)
        ProcessImageModePrintByPage(g_dev, g_path.c_str());
    else
        ProcessImageModePrint(g_dev, g_path.c_str());
    unlink(g_path.c_str());
    return 0;
}
