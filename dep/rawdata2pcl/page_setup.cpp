/* PCL XL page set-up: orientation, duplex side, media source, media type and
 * media size of a page, looked up per device family, then the graphics state
 * every page of the encoder starts from. */
#include <stdlib.h>
#include <strings.h>
#include "encoder_internal.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <cups/ppd.h>

namespace {

/* PPD model names of the large-format fenno models; product data, kept in
 * step with the fenno rows of the product table. */
const char *const kFennoPlusModels[] = {
    "Kest LF5400", "Kest LF5500", "Kest LF5600", "Kest LF5700",
    "Kest LF6100", "Kest LF6200", "Kest LF6300", "Kest LF6400",
};

enum : unsigned {
    A_ORIENTATION = 0x28, A_SIMPLEX_PAGE_MODE = 0x34, A_DUPLEX_PAGE_MODE = 0x35,
    A_DUPLEX_PAGE_SIDE = 0x36, A_MEDIA_SOURCE = 0x26, A_MEDIA_TYPE = 0x27, A_MEDIA_SIZE = 0x25,
    A_CUSTOM_MEDIA_SIZE = 0x2F, A_CUSTOM_MEDIA_SIZE_UNITS = 0x30,
    A_ROP3 = 0x2C, A_TX_MODE = 0x2D, A_NULL_PEN = 0x05, A_FILL_MODE = 0x46,
};

enum : unsigned {
    OP_BEGIN_PAGE = 0x43, OP_PUSH_GS = 0x61, OP_SET_FILL_MODE = 0x6E,
    OP_SET_PAGE_DEFAULT_CTM = 0x74, OP_SET_PAINT_TX_MODE = 0x78, OP_SET_PEN_SOURCE = 0x79,
    OP_SET_ROP = 0x7B, OP_SET_SOURCE_TX_MODE = 0x7C,
};

/* The sheet a page is printed on; names its tray and media. */
enum class Sheet { body, cover, back };

/* The cover sheet is the first sheet (both sides when duplex), or with
 * booklet reverse the last sheet. */
bool is_cover_page(const TJobInfo &job, int pageIndex, int total)
{
    if (!job.coverprint)
        return false;
    int o = total >= 1 ? pageIndex % total : pageIndex;
    bool lastSheet = o >= total - 2 && job.bookletreverse == 1;
    if (o == 0)
        return job.duplex == 0 || job.bookletreverse == 0 || lastSheet;
    if (o == 1)
        return job.duplex != 0 && (job.bookletreverse == 0 || lastSheet);
    return job.duplex != 0 && lastSheet;
}

/* The back cover is the last sheet of a copy: its last page, and when duplex
 * the other side of that sheet (the blank pad of an odd document included). */
bool is_back_cover_page(const _tag_PDEVDATA &dev, int pageIndex)
{
    int total = dev.toalpages;
    if (!dev.backcoverprint || total < 1)
        return false;
    if (dev.jobinfo.duplex == 0)
        return pageIndex % total == total - 1;
    int sheets = (total + 1) / 2;
    return (pageIndex % (2 * sheets)) / 2 == sheets - 1;
}

Sheet sheet_of(const _tag_PDEVDATA &dev, int pageIndex)
{
    /* The blank pad after an odd duplex document is the back of the last
     * page's sheet, not the start of another copy. */
    if (dev.jobinfo.duplex != 0 && dev.toalpages % 2 == 1 && pageIndex == dev.toalpages)
        pageIndex -= 1;
    if (is_cover_page(dev.jobinfo, pageIndex, dev.toalpages))
        return Sheet::cover;
    return is_back_cover_page(dev, pageIndex) ? Sheet::back : Sheet::body;
}

bool send_media_source(LPDEVDATA pdev, int pageIndex, Sheet sheet)
{
    const char *name = sheet == Sheet::cover  ? pdev->jobinfo.firstsource
                       : sheet == Sheet::back ? pdev->lastsource
                                              : pdev->jobinfo.source;
    char safe[64];
    kest_log_safe(name, safe, sizeof safe);
    enc_log("DEBUG: Paper Index= %d, %s\n", pageIndex, safe);
    const PCLTBL *table = pdev->isElki ? mapSourceId_Elki : pdev->ishesta ? mapSourceId_hesta : mapSourceId;
    int code = Win2PCL(table, name, nullptr, nullptr) & 0xFF;
    enc_log("DEBUG: PaperTray= %d\n", code);
    PxlBytes b;
    return b.u8(0xC0).u8(code).attr(A_MEDIA_SOURCE).send(pdev);
}

/* The filters hand over the device's own media text (their per-series
 * tables); a name the family's table knows is sent as that table says, any
 * other one as it is. Only an empty name sends no MediaType. */
bool send_media_type(LPDEVDATA pdev, int pageIndex, Sheet sheet)
{
    const TJobInfo &job = pdev->jobinfo;
    const char *name = sheet == Sheet::cover  ? job.firsttype
                       : sheet == Sheet::back ? pdev->lasttype
                                              : job.papertype;
    char body[64], first[64], shown[64];
    kest_log_safe(job.papertype, body, sizeof body);
    kest_log_safe(job.firsttype, first, sizeof first);
    kest_log_safe(name, shown, sizeof shown);
    enc_log("DEBUG: Paper Type= %s, %s\n", body, first);
    enc_log("DEBUG: Paper Index= %d, %s\n", pageIndex, shown);
    const PCLTBL *table = pdev->isElki ? mapMediaTypeId_Elki
                        : pdev->isGaru ? mapMediaTypeId_Garu
                        : pdev->ishesta ? mapMediaTypeId_hesta : mapMediaTypeId;
    char text[64];
    if (Win2PCL(table, name, text, "ERROR") == 0) {
        if (!name[0])
            return true;
        kest_log_safe(name, text, sizeof text);
    }
    enc_log("DEBUG: Papertype= %s\n", text);
    size_t len = strlen(text);
    PxlBytes b;
    return b.u8(0xC8).u8(0xC1).u16((unsigned)len).text(text, len).attr(A_MEDIA_TYPE).send(pdev);
}

bool send_custom_size(LPDEVDATA pdev)
{
    const TJobInfo &job = pdev->jobinfo;
    float w = job.xres ? (float)(job.width * 254.0 / job.xres) : 0.0f;
    float h = job.yres ? (float)(job.height * 254.0 / job.yres) : 0.0f;
    PxlBytes b;
    b.u8(0xD5).f32(w).f32(h).attr(A_CUSTOM_MEDIA_SIZE);
    return b.u8(0xC0).u8(2).attr(A_CUSTOM_MEDIA_SIZE_UNITS).send(pdev);  /* eTenthsOfAMillimeter */
}

bool send_media_size(LPDEVDATA pdev)
{
    const TJobInfo &job = pdev->jobinfo;
    char safe[64];
    kest_log_safe(job.papersize, safe, sizeof safe);
    enc_log("PCLXL_BeginPage::dmPaperSize is %s\n", safe);
    const PCLTBL *table = pdev->isGaru ? mapPaperId_Garu : pdev->ishesta ? mapPaperId_hesta : mapPaperId;
    char text[64];
    int code = Win2PCL(table, job.papersize, text, "CUSTOM") & 0xFF;
    if (strcmp(job.papersize, "Custom") == 0 || code == 0xFF) {
        enc_log("DEBUG: custom paper size!\n");
        return send_custom_size(pdev);
    }
    enc_log("DEBUG: PaperSize= %s, paperID =0x%02x, =%d\n", text, code, code);
    if ((code == 0x13 || code == 0x15) && IsFennoPlus()) {
        strcpy(text, code == 0x13 ? "INVOICE" : "FOOLSCAP3");
        enc_log("change pagesize: %s\n", text);
    }
    enc_log("DEBUG: mirraprinter is %d norvaprinter is %d\n", pdev->isMirraPrinter, pdev->isNORVAPrinter);
    bool mirraCode = code == 0x00 || code == 0x05 || code == 0x0A || code == 0x13 || code == 0x15;
    PxlBytes b;
    if ((pdev->isMirraPrinter && mirraCode) || pdev->isNORVAPrinter) {
        enc_log("DEBUG: paper size id is %d!\n", code);
        return b.u8(0xC0).u8(code).attr(A_MEDIA_SIZE).send(pdev);
    }
    if (job.feedorient != 0 && strncmp(text, "A5", 2) == 0)
        strcpy(text, "A5L");
    else if (job.feedorient == 2 && strncmp(text, "A4", 2) == 0)
        strcpy(text, "A4L");
    enc_log("DEBUG: paper size string is %s!\n", text);
    size_t len = strlen(text);
    return b.u8(0xC8).u8(0xC0).u8((unsigned)len).text(text, len).attr(A_MEDIA_SIZE).send(pdev);
}

bool send_graphics_state(LPDEVDATA pdev, int blank)
{
    const TJobInfo &job = pdev->jobinfo;
    PxlBytes b;
    if (!blank) {
        b.u8(OP_PUSH_GS).u8(OP_SET_PAGE_DEFAULT_CTM);
        if (!b.send(pdev))
            return false;
        bool upright = job.rotate == 0;
        if (!PCLXL_SetPageOrigin16(pdev, upright ? 100 : job.width - 200, upright ? 100 : job.height - 200) ||
            !PCLXL_SetPageRotation(pdev, upright ? 0 : 180) ||
            !PCLXL_SetColorSpace(pdev, job.color == 2 ? 1 : 2))   /* eGray, eRGB */
            return false;
        b.n = 0;
    }
    b.u8(0xC0).u8(0xCC).attr(A_ROP3).u8(OP_SET_ROP);
    b.u8(0xC0).u8(0).attr(A_TX_MODE).u8(OP_SET_SOURCE_TX_MODE);   /* eOpaque */
    b.u8(0xC0).u8(0).attr(A_TX_MODE).u8(OP_SET_PAINT_TX_MODE);
    b.u8(0xC0).u8(0).attr(A_NULL_PEN).u8(OP_SET_PEN_SOURCE);
    b.u8(0xC0).u8(0).attr(A_FILL_MODE).u8(OP_SET_FILL_MODE);     /* eNonZeroWinding */
    return b.send(pdev);
}

}  // namespace

extern "C" {

int PCLXL_BeginPage(LPDEVDATA pdev, int pageIndex, int blank)
{
    const TJobInfo &job = pdev->jobinfo;
    PxlBytes b;
    b.u8(0xC0).u8(job.orient == 1 ? 1 : 0).attr(A_ORIENTATION);
    if (job.duplex == 0) {
        b.u8(0xC0).u8(0).attr(A_SIMPLEX_PAGE_MODE);                  /* eSimplexFrontSide */
    } else {
        b.u8(0xC0).u8(job.duplex == 2 ? 1 : 0).attr(A_DUPLEX_PAGE_MODE);
        b.u8(0xC0).u8(pageIndex % 2 != 0 ? 1 : 0).attr(A_DUPLEX_PAGE_SIDE);
    }
    if (!b.send(pdev))
        return 0;

    char source[64], first[64];
    kest_log_safe(job.source, source, sizeof source);
    kest_log_safe(job.firstsource, first, sizeof first);
    enc_log("DEBUG: pageIndex is %d, the page count is %d\n", pageIndex, pdev->toalpages);
    enc_log("DEBUG: duplex is %d, the bookletreverse is %d\n", job.duplex, job.bookletreverse);
    enc_log("DEBUG: CoverPrint =%d, Paper Source=%s, %s\n", job.coverprint, source, first);

    Sheet sheet = sheet_of(*pdev, pageIndex);
    if (!send_media_source(pdev, pageIndex, sheet) || !send_media_type(pdev, pageIndex, sheet) ||
        !send_media_size(pdev) || !PCLXL_SetOperator(pdev, OP_BEGIN_PAGE))
        return 0;
    return send_graphics_state(pdev, blank);
}

bool IsFennoPlus(void)
{
    const char *path = getenv("PPD");
    ppd_file_t *ppd = path ? ppdOpenFile(path) : nullptr;
    if (!ppd)
        return false;
    bool found = false;
    if (ppd->modelname) {
        for (const char *model : kFennoPlusModels) {
            if (strcasecmp(ppd->modelname, model) == 0) {
                char safe[256];
                kest_log_safe(ppd->modelname, safe, sizeof safe);
                enc_log("there is Fenno PLus A3 printer %s\n", safe);
                found = true;
                break;
            }
        }
    }
    ppdClose(ppd);
    return found;
}

}  // extern "C"

#pragma GCC diagnostic pop
