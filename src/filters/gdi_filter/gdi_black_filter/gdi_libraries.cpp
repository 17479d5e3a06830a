/* Run-time binding of GdiColorLib and libcups. */
#include "gdi_libraries.h"

#include "kest_paths.h"

#include <dlfcn.h>
#include <stdio.h>

// Cleared again by ReleaseDLLs; set only by a successful InitCMSDLL.
int IsUseCMSLib = 0;
PFN_GetCMSDllVersion pGetCMSDllVersion = nullptr;
PFN_GdiColormain pGdiColormain = nullptr;

// Each pointer starts at the function the program is linked with, so calls through it work even
// when InitCUPSDLL fails.
void (*pfppdClose)(ppd_file_t *) = ppdClose;
ppd_file_t *(*pfppdOpenFile)(const char *) = ppdOpenFile;
const char *(*pfppdLocalizeIPPReason)(ppd_file_t *, const char *, const char *, char *, size_t) =
    ppdLocalizeIPPReason;
const char *(*pfcupsGetOption)(const char *, int, cups_option_t *) = cupsGetOption;
int (*pfcupsParseOptions)(const char *, int, cups_option_t **) = cupsParseOptions;
cups_sc_status_t (*pfcupsSideChannelDoRequest)(cups_sc_command_t, char *, int *, double) =
    cupsSideChannelDoRequest;
int (*pfcupsTempFd)(char *, int) = cupsTempFd;
ppd_option_t *(*pfppdFindOption)(ppd_file_t *, const char *) = ppdFindOption;
void (*pfcupsFreeOptions)(int, cups_option_t *) = cupsFreeOptions;
ppd_choice_t *(*pfppdFindMarkedChoice)(ppd_file_t *, const char *) = ppdFindMarkedChoice;

namespace {

// Kept only so that ReleaseDLLs can dlclose what was loaded.
void *m_hCUPS = nullptr;
void *m_hCMS = nullptr;

const char kSystemCups[] = "/usr/lib/libcups.so";

/* Looks every symbol up first, so that nothing is bound from a library
 * that lacks one of them. */
template <typename F> bool find(void *handle, const char *name, F *&out)
{
    // dlsym returns null for a missing symbol, which makes find return false.
    out = reinterpret_cast<F *>(dlsym(handle, name));
    return out != nullptr;
}

} // namespace

extern "C" int InitCMSDLL(void)
{
    char dir[4096], path[4200];
    if (!kest_path(KEST_COLORLIB_DIR, dir, sizeof dir)) {
        // Fails when the library folder's path does not fit dir.
        fprintf(stderr, "ERROR: 加载CMS库失败%s\n", " (path too long)");
        return 0;
    }
    // path is larger than dir so that the "/" and the file name fit after a full-length folder;
    // snprintf cuts anything longer.
    snprintf(path, sizeof path, "%s/%s", dir, GDI_COLOR_LIB_FILE);
    void *handle = dlopen(path, RTLD_LAZY);
    PFN_GetCMSDllVersion version = nullptr;
    PFN_GdiColormain colormain = nullptr;
    if (handle) {
        version = reinterpret_cast<PFN_GetCMSDllVersion>(dlsym(handle, GDI_COLOR_LIB_VERSION_SYMBOL));
        // The main entry point is looked up only when the version symbol was found.
        colormain = version ? reinterpret_cast<PFN_GdiColormain>(dlsym(handle, GDI_COLOR_LIB_MAIN_SYMBOL))
                            : nullptr;
    }
    if (!handle || !version || !colormain) {
        // dlerror gives the text of the latest dl failure, or null, which becomes an empty suffix.
        const char *why = dlerror();
        fprintf(stderr, "ERROR: 加载CMS库失败%s\n", why ? why : "");
        // A library that lacks an entry point is closed, so nothing from it stays loaded.
        if (handle)
            dlclose(handle);
        return 0;
    }
    // The globals are set only after both symbols were found, with IsUseCMSLib last.
    m_hCMS = handle;
    pGetCMSDllVersion = version;
    pGdiColormain = colormain;
    IsUseCMSLib = 1;
    return 1;
}

extern "C" int InitCUPSDLL(void)
{
    void *handle = dlopen(kSystemCups, RTLD_LAZY);
    if (!handle)
        return 0;
    // The lookups go into locals, so the globals keep their linked defaults until all ten symbols
    // are found.
    decltype(pfppdClose) close;
    decltype(pfppdOpenFile) open;
    decltype(pfppdLocalizeIPPReason) reason;
    decltype(pfcupsGetOption) getOption;
    decltype(pfcupsParseOptions) parseOptions;
    decltype(pfcupsSideChannelDoRequest) sideChannel;
    decltype(pfcupsTempFd) tempFd;
    decltype(pfppdFindOption) findOption;
    decltype(pfcupsFreeOptions) freeOptions;
    decltype(pfppdFindMarkedChoice) markedChoice;
    if (!find(handle, "ppdClose", close) || !find(handle, "ppdOpenFile", open) ||
        !find(handle, "ppdLocalizeIPPReason", reason) || !find(handle, "cupsGetOption", getOption) ||
        !find(handle, "cupsParseOptions", parseOptions) ||
        !find(handle, "cupsSideChannelDoRequest", sideChannel) || !find(handle, "cupsTempFd", tempFd) ||
        !find(handle, "ppdFindOption", findOption) || !find(handle, "cupsFreeOptions", freeOptions) ||
        !find(handle, "ppdFindMarkedChoice", markedChoice)) {
        // One missing symbol discards the whole library, and every pointer keeps its linked
        // default.
        dlclose(handle);
        return 0;
    }
    // The handle stays open because the pointers now point into this library.
    m_hCUPS = handle;
    pfppdClose = close;
    pfppdOpenFile = open;
    pfppdLocalizeIPPReason = reason;
    pfcupsGetOption = getOption;
    pfcupsParseOptions = parseOptions;
    pfcupsSideChannelDoRequest = sideChannel;
    pfcupsTempFd = tempFd;
    pfppdFindOption = findOption;
    pfcupsFreeOptions = freeOptions;
    pfppdFindMarkedChoice = markedChoice;
    return 1;
}

extern "C" void ReleaseDLLs(void)
{
    // The CMS pointers are cleared before the library they point into is closed.
    IsUseCMSLib = 0;
    pGetCMSDllVersion = nullptr;
    pGdiColormain = nullptr;
    if (m_hCMS)
        dlclose(m_hCMS);
    m_hCMS = nullptr;
    if (m_hCUPS)
        dlclose(m_hCUPS);
    m_hCUPS = nullptr;
}
