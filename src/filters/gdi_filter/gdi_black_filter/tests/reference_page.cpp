/*
 * Builds the image the device should receive for one PDF page, without gdifilter. loadPage opens a
 * document and page through an engine that is initialised once; pageSize reads the page size in
 * points, and referencePage renders the page into a grey canvas centred for the rotation, then
 * screens it into a BilevelImage with GdiColormain_kilda. Each function opens and closes its own
 * document, so referencePage loads the file twice. An empty image means the page could not be
 * loaded or screened.
 */
#include "reference_page.h"

#include "gdi_color_lib.h"
#include "velora_pdf_engine.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace gdifilter_test {

namespace {

struct Engine {
    Engine()
    {
        FPDF_LIBRARY_CONFIG config = {};
        config.version = 2;
        FPDF_InitLibraryWithConfig(&config);
    }
};

FPDF_PAGE loadPage(const std::string &pdf, int index, FPDF_DOCUMENT &doc)
{
    // The function-local static initialises the engine on the first load, before any document is
    // opened.
    static Engine engine;
    doc = FPDF_LoadDocument(pdf.c_str(), "");
    return doc ? FPDF_LoadPage(doc, index) : nullptr;
}

} // namespace

bool pageSize(const std::string &pdf, int index, int &width, int &height)
{
    FPDF_DOCUMENT doc;
    FPDF_PAGE page = loadPage(pdf, index, doc);
    if (page) {
        // lround turns the size in points into the nearest whole number, so 595.3 becomes 595.
        width = static_cast<int>(lround(FPDF_GetPageWidth(page)));
        height = static_cast<int>(lround(FPDF_GetPageHeight(page)));
        FPDF_ClosePage(page);
    }
    if (doc)
        FPDF_CloseDocument(doc);
    // Fails when either the document or the page did not load, and width and height are then left
    // unchanged.
    return page != nullptr;
}

gdi::BilevelImage referencePage(const std::string &pdf, int index, int width, int height, int rotation,
                                const Screening &s)
{
    gdi::BilevelImage out;
    int pw = 0, ph = 0;
    if (!pageSize(pdf, index, pw, ph))
        return out;
    FPDF_DOCUMENT doc;
    FPDF_PAGE page = loadPage(pdf, index, doc);
    RenderPageSetting setting;
    memset(&setting, 0, sizeof setting);
    setting.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
    setting.width = width;
    setting.height = height;
    GetTargetPaperWHWithRotation(width, height, pw, ph, &setting.sizeX, &setting.sizeY, rotation);
    // Centres the fitted page on the canvas: on a 5100-pixel-wide canvas, a 4800-pixel-wide page
    // starts at column 150.
    setting.startX = (width - setting.sizeX) / 2;
    setting.startY = (height - setting.sizeY) / 2;
    setting.rotation = rotation;
    // One flag byte for each canvas pixel; the cast to size_t comes before the multiply, so the
    // product is not computed in int.
    std::vector<unsigned char> flags(static_cast<size_t>(width) * height);
    FPDF_BITMAP bitmap = VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size(), &setting);
    if (bitmap) {
        CMS_TRANSFER_SRC src = {};
        src.ColorSrcData = static_cast<uint8_t *>(FPDFBitmap_GetBuffer(bitmap));
        src.cbSize = width * height;
        src.InputColorSpaceMode = 1;
        src.InputDataWidth = static_cast<uint16_t>(width);
        src.InputDataHeight = static_cast<uint16_t>(height);
        src.InputDataLineByte = static_cast<uint32_t>(FPDFBitmap_GetStride(bitmap));
        src.CMSType = 2;
        CMS_SETTINGS set = {};
        set.DpiMode = static_cast<uint8_t>(s.dpiMode);
        set.BitMode = s.bits == 2 ? 1 : 0;
        set.TonerDensityLevel = static_cast<uint8_t>(s.density);
        // The coder's width counts bit positions, so a 2-bit screen doubles it: 4960 pixels become
        // 9920 positions.
        out.width = static_cast<unsigned long>(width) * s.bits;
        out.height = static_cast<unsigned long>(height);
        out.bits.assign(out.rowBytes() * out.height, 0);
        CMS_TRANSFER_DST dst = {};
        dst.ColorDstData = out.bits.data();
        dst.cbSize = static_cast<int32_t>(out.bits.size());
        // If screening fails, the partly filled image is replaced by an empty one, which is the
        // same result as a load failure.
        if (GdiColormain_kilda(&src, &set, &dst) != CMS_OK)
            out = gdi::BilevelImage();
        FPDFBitmap_Destroy(bitmap);
    }
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return out;
}

} // namespace gdifilter_test
