// A colour library that lacks GdiColormain: gdifilter must refuse it.
#include "gdi_color_lib.h"

extern "C" int GetCMSDllVersion(int) { return CMS_DLL_VERSION; }
