/* Feeds arbitrary bytes to the engine as a PDF file: page count, every page's
 * geometry, and a small render of the first pages at a rotation and offset
 * taken from the input. Whatever the bytes, the engine must answer with a
 * result or an error, never crash, leak or hang. */
#include <stdint.h>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include "velora_pdf_engine.h"

namespace {

/* An anonymous in-memory file with the bytes, reachable by path. */
class memory_file {
public:
    memory_file(const uint8_t *data, size_t size) : fd_(memfd_create("fuzz.pdf", MFD_CLOEXEC))
    {
        if (fd_ >= 0 && write(fd_, data, size) == static_cast<ssize_t>(size))
            snprintf(path_, sizeof path_, "/proc/self/fd/%d", fd_);
    }
    ~memory_file()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    memory_file(const memory_file &) = delete;
    memory_file &operator=(const memory_file &) = delete;
    const char *path() const { return path_; }

private:
    int fd_;
    char path_[64] = {};
};

void render_first_pages(const char *path, uint8_t knob)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(path, "");
    const int pages = FPDF_GetPageCount(doc);
    for (int i = 0; i < pages && i < 2; ++i) {
        FPDF_PAGE page = FPDF_LoadPage(doc, i);
        if (!page)
            continue;
        RenderPageSetting setting{};
        setting.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
        setting.width = 48;
        setting.height = 64;
        setting.rotation = 90 * (knob & 3);
        if (GetTargetPaperWHWithRotation(setting.width, setting.height, FPDF_GetPageWidth(page),
                                         FPDF_GetPageHeight(page), &setting.sizeX, &setting.sizeY,
                                         setting.rotation) == 0) {
            setting.startX = (setting.width - setting.sizeX) / 2 + (knob >> 4) - 8;
            setting.startY = (setting.height - setting.sizeY) / 2;
            std::vector<unsigned char> flags(48 * 64);
            FPDFBitmap_Destroy(VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size(), &setting));
        }
        FPDF_ClosePage(page);
    }
    FPDF_CloseDocument(doc);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t knob = data[0];
    memory_file file(data + 1, size - 1);
    if (!*file.path())
        return 0;
    const int count = VELORA_GetPDFPageCount(file.path());
    if (count > 0 && count <= 10000) {
        std::vector<page_attributes> pages(count);
        std::vector<page_attributes *> list;
        for (page_attributes &p : pages)
            list.push_back(&p);
        VELORA_GetPDFWidthHeight(file.path(), list.data());
    }
    render_first_pages(file.path(), knob);
    return 0;
}
