/*
 * Looks up the PCL XL encoder's functions and tables by name in the running program and stores
 * them in the call structs.
 */
#include "encoder_calls.h"

#include <dlfcn.h>
#include <stdio.h>

namespace {

template <typename T> bool find(const char *name, T *out)
{
    // RTLD_DEFAULT searches the program and its loaded libraries in the default lookup order.
    void *sym = dlsym(RTLD_DEFAULT, name);
    if (!sym) {
        fprintf(stderr, "ERROR: The PCL XL encoder function %s is missing.\n", name);
        return false;
    }
    *out = reinterpret_cast<T>(sym);
    return true;
}

} // namespace

bool find_encoder_calls(encoder_calls *c)
{
#define KEST_FIND(name) find(#name, &c->name)
    // && stops at the first missing name, so only that one is logged and the fields after it are
    // left unset; callers must not use the struct when the result is false.
    return KEST_FIND(GetJobHeader) && KEST_FIND(GetPageHeader) && KEST_FIND(BeginRasterData) &&
           KEST_FIND(BandRows2PCL) && KEST_FIND(SendData) && KEST_FIND(EndRasterData) && KEST_FIND(GetPageTailer) &&
           KEST_FIND(SendBlankPage) && KEST_FIND(GetJobTailer) &&
           KEST_FIND(ProcessCollateCopies) && KEST_FIND(flushData) &&
           KEST_FIND(GetPaperSize) && KEST_FIND(check_WidthAndHeight) &&
           KEST_FIND(mapPaperSize) && KEST_FIND(mapSourceId) && KEST_FIND(mapSourceId_Elki) &&
           KEST_FIND(mapSourceId_hesta);
#undef KEST_FIND
}

bool find_image_mode_calls(image_mode_calls *c)
{
#define KEST_FIND(name) find(#name, &c->name)
    return KEST_FIND(init_image_mode_dev_data) && KEST_FIND(free_image_mode_dev_data) &&
           KEST_FIND(ProcessImageModePrintByPage);
#undef KEST_FIND
}
