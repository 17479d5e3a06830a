/* A page rendered through the engine's public interface, as gdifilter does:
 * the whole page at its own size, or page 0 with a setting of the test's. */
#ifndef KESTPDF_ENGINE_RENDER_H
#define KESTPDF_ENGINE_RENDER_H

#include <string>
#include <vector>

#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"
#include "velora_pdf_engine.h"

/* Page `index` (0-based) of `pdf` at `dpi`, the whole page at its own size.
 * An empty image when anything fails. */
grey_image render_page(const std::string &pdf, int index, int dpi);

/* Page 0 of `pdf` rendered with `setting`; the flags come back in `flags`.
 * An empty image when the engine refuses. */
grey_image render_with(const std::string &pdf, RenderPageSetting setting, std::vector<unsigned char> &flags);

/* A grey setting of `width` x `height` pixels, the page filling it. */
RenderPageSetting grey_setting(int width, int height);

#endif
