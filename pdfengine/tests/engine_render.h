/* A page rendered through the engine's public interface, as gdifilter does. */
#ifndef KESTPDF_ENGINE_RENDER_H
#define KESTPDF_ENGINE_RENDER_H

#include <string>

#include "page_images.h"
#include "temp_dir.h"
#include "test_files.h"

/* Page `index` (0-based) of `pdf` at `dpi`, the whole page at its own size.
 * An empty image when anything fails. */
grey_image render_page(const std::string &pdf, int index, int dpi);

#endif
