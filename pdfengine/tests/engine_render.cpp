/*
 * Renders a page through the engine's public calls and copies the result into a grey_image: the
 * page is loaded with the FPDF functions, drawn into an 8-bit grey bitmap sized by a
 * RenderPageSetting, and the bitmap, page and document are released afterwards. render_page works
 * out the size from the page's points and a dpi, while render_with takes the caller's setting for
 * page 0 and hands back the flags buffer too.
 */
#include "engine_render.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

/* Renders a loaded page; `flags` is sized for the setting and filled with 7
 * first, so that a test sees which flags the engine wrote. */
grey_image render_loaded(FPDF_PAGE page, const RenderPageSetting &setting, std::vector<unsigned char> &flags)
{
    grey_image image;
    // The copy goes to the engine by pointer, and its width and height are read back after the
    // call to size the image.
    RenderPageSetting s = setting;
    // A setting with no pixels still gets one byte, so flags.data() points at real storage even
    // when the engine should refuse the setting.
    flags.assign(s.width > 0 && s.height > 0 ? static_cast<size_t>(s.width) * s.height : 1, 7);
    if (FPDF_BITMAP bitmap = VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size(), &s)) {
        // One byte per grey pixel and no row padding, which is why copying flags.size() bytes
        // below takes exactly the whole bitmap.
        EXPECT_EQ(FPDFBitmap_GetStride(bitmap), s.width);
        const auto *buffer = static_cast<const uint8_t *>(FPDFBitmap_GetBuffer(bitmap));
        image.width = s.width;
        image.height = s.height;
        image.pixels.assign(buffer, buffer + flags.size());
        FPDFBitmap_Destroy(bitmap);
    }
    return image;
}

} // namespace

RenderPageSetting grey_setting(int width, int height)
{
    RenderPageSetting s{};
    s.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
    s.width = s.sizeX = width;
    s.height = s.sizeY = height;
    return s;
}

grey_image render_page(const std::string &pdf, int index, int dpi)
{
    grey_image image;
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, index) : nullptr;
    if (page) {
        /* Whole pixels as other renderers count them: a sliver is no column. */
        std::vector<unsigned char> flags;
        // For example, A4's 595 points at 300 dpi give 2479.17 and ceil gives 2480; a product that
        // lands at 2480.0004 from rounding also stays 2480 rather than 2481.
        image = render_loaded(
            page,
            grey_setting(static_cast<int>(std::ceil(FPDF_GetPageWidth(page) * dpi / 72.0 - 0.001)),
                         static_cast<int>(std::ceil(FPDF_GetPageHeight(page) * dpi / 72.0 - 0.001))),
            flags);
    }
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return image;
}

grey_image render_with(const std::string &pdf, RenderPageSetting setting, std::vector<unsigned char> &flags)
{
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    FPDF_PAGE page = FPDF_LoadPage(doc, 0);
    const grey_image image = render_loaded(page, setting, flags);
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return image;
}
