#include "engine_render.h"

#include <cmath>
#include <vector>

#include "velora_pdf_engine.h"

grey_image render_page(const std::string &pdf, int index, int dpi)
{
    grey_image image;
    FPDF_DOCUMENT doc = FPDF_LoadDocument(pdf.c_str(), "");
    FPDF_PAGE page = doc ? FPDF_LoadPage(doc, index) : nullptr;
    if (page) {
        RenderPageSetting setting{};
        setting.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
        /* Whole pixels as other renderers count them: a sliver is no column. */
        setting.width = setting.sizeX = static_cast<int>(std::ceil(FPDF_GetPageWidth(page) * dpi / 72.0 - 0.001));
        setting.height = setting.sizeY = static_cast<int>(std::ceil(FPDF_GetPageHeight(page) * dpi / 72.0 - 0.001));
        std::vector<unsigned char> flags(static_cast<size_t>(setting.width) * setting.height);
        if (FPDF_BITMAP bitmap = VELORA_RenderPageToBmpAndFlagBmp2(page, flags.data(), flags.size(), &setting)) {
            const auto *buffer = static_cast<const uint8_t *>(FPDFBitmap_GetBuffer(bitmap));
            image.width = setting.width;
            image.height = setting.height;
            image.pixels.assign(buffer, buffer + flags.size());
            FPDFBitmap_Destroy(bitmap);
        }
    }
    FPDF_ClosePage(page);
    FPDF_CloseDocument(doc);
    return image;
}
