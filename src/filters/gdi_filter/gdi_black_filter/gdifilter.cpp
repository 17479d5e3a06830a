/* gdifilter: the CUPS filter of host-based devices. Every PDF page is
 * rendered into a grey bitmap, turned into a 1-bit or 2-bit device image by
 * GdiColorLib and sent in the device's command stream on standard output. */
#include "gdi_job_files.h"
#include "gdi_keepalive.h"
#include "gdi_libraries.h"
#include "gdi_models.h"
#include "gdi_options.h"
#include "gdi_page_layout.h"
#include "gdi_page_pipe.h"
#include "kest_text.h"
#include "prnt.h"
#include "velora_pdf_engine.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <malloc.h>
#include <math.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include <new>

volatile sig_atomic_t Canceled = 0;
int iSupportManDuplex = 0;
int is1200dpi = 0;

namespace {

/* Set when a command could not be written: what the device got is not the job. */
bool g_streamFailed = false;

/* Names of the job's steps in the CUPS log on failure. */
void stream_failed(const char *what)
{
    g_streamFailed = true;
    fprintf(stderr, "ERROR: %s :: %s", what, prntLastError[0] ? prntLastError : "\n");
}

void on_sigterm(int) { Canceled = 1; }

struct Job {
    char **argv = nullptr;
    char pdfPath[4096] = "";
    ppd_file_t *ppd = nullptr;
    int num_options = 0;
    cups_option_t *options = nullptr;
    char *optionText = nullptr; /* argv[5], completed with PPD defaults on PLATFORM_Z */
    PRINT_FUNC_INFO info[FUNC_COUNT];
    int platform = 0;
    const PAPER_SIZE_INFO *paperArray = nullptr;
    FPDF_DOCUMENT doc = nullptr;
    int pageCount = 0;
    int copies = 1;
    int mDuplexType = 0;
    int b2Bit = 0;
    int isastra = 0;
    int pagesMade = 0; /* pages begun by the page loop (the stream's g_page follows behind) */
    /* The grey band, kept from page to page (the largest so far): a fresh
     * one a page costs its page faults again. The main thread's alone. */
    unsigned char *grey = nullptr;
    size_t greySize = 0;
    char mDuplexText[256] = "";
    bool docStarted = false; /* the writer's, read after it ended */
    bool pageFailed = false; /* a page was lost: the job reports failure */
    bool skipEndOfDoc = false;
    /* The last page as sent, for the blank filler pages (the writer's). */
    GDI_START_PAGE_PARAM lastStart = {};
    GDI_SEND_PAGE_PARAM lastSend = {};
    int lastResolution = 600;

    int value(FuncName f) const { return info[f].value; }
};

enum class PageResult { printed, skipped, stop, fatal };

/* A page rendered and converted, on its way to the writer. */
struct PageWork {
    GDI_PIPE_PAGE pipe;
    int pageNum;
    GDI_PAGE_LAYOUT layout;
    int feedEdge;
};

/* The IPP-reason text of the PPD (its "*cupsIPPReason name/text" line). */
bool reason_text(ppd_file_t *ppd, const char *name, char *buf, size_t size)
{
    buf[0] = '\0';
    if (pfppdLocalizeIPPReason(ppd, name, nullptr, buf, size) && buf[0])
        return true;
    /* libcups finds no localized text in some locales (C.UTF-8): take the
     * PPD's own text then. */
    ppd_attr_t *attr = ppdFindAttr(ppd, "cupsIPPReason", name);
    if (!attr || !attr->text[0])
        return false;
    snprintf(buf, size, "%s", attr->text);
    return true;
}

bool open_ppd(Job &j)
{
    const char *path = getenv("PPD");
    j.ppd = path ? pfppdOpenFile(path) : nullptr;
    if (!j.ppd) {
        fprintf(stderr, "ERROR: ppd is NULL\n");
        return false;
    }
    snprintf(gPPDFile, sizeof gPPDFile, "%s", j.ppd->modelname ? j.ppd->modelname : "");
    isQvkilda = is_kilda_series(gPPDFile);
    j.paperArray = GetPaperSizeArray(gPPDFile, &j.platform);
    if (j.platform == 0) {
        char text[64];
        if (reason_text(j.ppd, "PlatForm", text, sizeof text)) {
            if (!strcasecmp(text, "PLATFORM_M")) {
                j.platform = PLATFORM_M;
                j.paperArray = gPaperSizeArray_VLdorsk_VLMeskil;
            } else if (!strcasecmp(text, "PLATFORM_C")) {
                j.platform = PLATFORM_C;
                j.paperArray = gPaperSizeArray_hadda;
            } else if (!strcasecmp(text, "PLATFORM_Z")) {
                j.platform = PLATFORM_Z;
                j.paperArray = gPaperSizeArray_VLbrisa_VLMcaddo;
            }
        }
    }
    if (j.platform == 0) {
        char safe[256];
        fprintf(stderr, "ERROR: The PPD of \"%s\" names no GDI command family.\n",
                kest_log_safe(gPPDFile, safe, sizeof safe));
        return false;
    }
    return true;
}

void read_options(Job &j)
{
    char text[64];
    iSupportManDuplex = reason_text(j.ppd, "SupportManualDuplex", text, sizeof text) &&
                        !strcasecmp(text, "TRUE");
    fprintf(stderr, "DEBUG: SupportManualDuplex: %d\n", iSupportManDuplex);

    j.optionText = j.platform == PLATFORM_Z ? checkOptionKey(j.argv[5], j.ppd) : strdup(j.argv[5]);
    j.num_options = pfcupsParseOptions(j.optionText ? j.optionText : j.argv[5], 0, &j.options);
    ppdMarkDefaults(j.ppd);
    cupsMarkOptions(j.ppd, j.num_options, j.options);
    init_print_func_info(j.info);
    GetFunctionValue(j.info, j.ppd, j.num_options, j.options);
    fprintf(stderr, "DEBUG: ##platform = %d, ##autoduplex = %d\n", j.platform, j.value(AUTODUPLEX));

    if (j.value(AUTODUPLEX) != 0 && j.platform == PLATFORM_Z && iSupportManDuplex == 1) {
        IsManDuplex = 1;
        j.mDuplexType = j.value(AUTODUPLEX) == 2 ? 1 : 0;
        j.info[AUTODUPLEX].value = 0;
        fprintf(stderr, "DEBUG: ##ManualDuplex = %d, type is %d\n", 1, j.mDuplexType);
    }
    if (isQvkilda) {
        is1200dpi = is1200dpiprint(j.argv[5], j.ppd) == 2;
        Color_bit = is1200dpi ? 1 : 2;
        j.b2Bit = !is1200dpi;
    } else {
        j.b2Bit = j.platform == PLATFORM_M && j.value(DPI1200) == 1;
    }
}

/* Job start: keep-alive, job header and the cache files. */
bool start_doc(Job &j)
{
    if (j.platform == PLATFORM_C || (j.platform == PLATFORM_Z && !isQvkilda))
        StartKeepAlive();
    GDI_START_DOC_PARAM doc;
    memset(&doc, 0, sizeof doc);
    doc.jobID = atoi(j.argv[1]);
    const bool manualOnZ = j.platform == PLATFORM_Z && iSupportManDuplex && IsManDuplex;
    doc.DuplexMode = (j.value(AUTODUPLEX) != 0 || IsManDuplex) && !manualOnZ ? 0x20 : 0;
    doc.FineMode = j.value(FINEMODE) == 1;
    doc.saveMode = j.platform == PLATFORM_M ? 0 : 0x10;
    doc.bookletEnable = j.value(Booklet);
    doc.densityLevel = static_cast<unsigned char>(j.value(TONERMODE) == 1 ? 0 : j.value(DENSITY));
    if (!Prnt_StartDoc(&doc, j.platform, j.argv))
        stream_failed("main() :: Start doc Fail !");
    EndCommandGroup();
    j.docStarted = true;

    if (j.value(COLLATE) == 1 && j.copies > 1 && !IsManDuplex && !CreateCacheFile(JOB_FILE_COLLATE)) {
        fprintf(stderr, "ERROR: collate file open fail\n");
        return false;
    }
    if (IsManDuplex) {
        gSendDataToDevice = 0;
        if (!CreateCacheFile(JOB_FILE_ODD) || !CreateCacheFile(JOB_FILE_EVEN)) {
            fprintf(stderr, "ERROR: %s file open fail\n", "manual duplex cache");
            return false;
        }
    }
    return true;
}

GDI_START_PAGE_PARAM page_start_param(const Job &j, const GDI_PAGE_LAYOUT &l, int feedEdge, int pageNum)
{
    GDI_START_PAGE_PARAM sp;
    memset(&sp, 0, sizeof sp);
    const int media = j.value(MediaType);
    sp.paperSize = static_cast<unsigned short>(l.paperCode);
    sp.mediaType = static_cast<unsigned short>(media);
    const bool slotCounts = isQvkilda || media == 0 || media == 5 || (j.platform == PLATFORM_M && media == 1);
    sp.tray = static_cast<unsigned short>(slotCounts ? j.value(INPUTSLOT) : 1);
    sp.feedEdge = static_cast<unsigned short>(feedEdge);
    sp.copies = static_cast<unsigned short>(j.value(COLLATE) == 1 ? 1 : j.copies);
    sp.marginX = static_cast<unsigned short>(l.marginX);
    sp.marginY = static_cast<unsigned short>(l.marginY);
    sp.pageNum = static_cast<unsigned short>(pageNum);
    const bool custom = isQvkilda && l.isCustom;
    sp.userPhyPgW = static_cast<unsigned short>((custom ? l.customWidth : l.pageWidth) * l.resolution / 72);
    sp.userPhyPgH = static_cast<unsigned short>((custom ? l.customHeight : l.pageHeight) * l.resolution / 72);
    sp.userPrntAreaW = static_cast<unsigned short>(l.imageWidth);
    sp.userPrntAreaH = static_cast<unsigned short>(l.imageHeight);
    sp.iIs2bit = j.b2Bit;
    sp.densityLevel = static_cast<unsigned char>(j.value(TONERMODE) == 1 ? 0 : j.value(DENSITY));
    const int res = j.platform == PLATFORM_M ? l.resolution : l.resolution / 10;
    sp.resolutionX = sp.resolutionY = static_cast<unsigned short>(res);
    if (j.value(LONGEDGEFEED) == 1) {
        if (j.platform == PLATFORM_Z) {
            if (sp.paperSize == 11)
                sp.paperSize = 18;
            if (isQvkilda)
                sp.paperSize = static_cast<unsigned short>(Qvkilda_AddictionalPaperSize(sp.paperSize));
        } else if (j.platform == PLATFORM_M && sp.paperSize == 11) {
            sp.paperSize = 61;
        }
        SwapUSHORT(&sp.userPhyPgW, &sp.userPhyPgH);
        SwapUSHORT(&sp.userPrntAreaW, &sp.userPrntAreaH);
    }
    if (custom && l.customRotate90)
        SwapUSHORT(&sp.userPrntAreaW, &sp.userPrntAreaH);
    return sp;
}

GDI_SEND_PAGE_PARAM page_send_param(const Job &j, int width, int height, unsigned char *buf, size_t len)
{
    GDI_SEND_PAGE_PARAM p;
    memset(&p, 0, sizeof p);
    p.colorDepth = isQvkilda && !is1200dpi ? 1 : 0;
    p.dataPacking = isQvkilda ? 4 : 0;
    p.compression = 0x20;
    p.whlImgW = static_cast<unsigned short>(isQvkilda || !j.b2Bit ? width : width * 2);
    p.whlImgH = static_cast<unsigned short>(height);
    if (j.platform == PLATFORM_C) {
        p.rasImgW = static_cast<unsigned short>(width);
        p.rasImgH = 384;
    }
    p.sendImgBuf = buf;
    p.sendImgBufLen = len;
    return p;
}

/* The back of the last sheet: a page with nothing on it. */
bool InsertBlankPage(Job &j)
{
    if (isQvkilda && iSupportManDuplex) {
        gSendDataToDevice = 1;
        g_page += 1;
    }
    GDI_START_PAGE_PARAM sp = j.lastStart;
    const int pageNum = g_page + 1;
    sp.pageNum = static_cast<unsigned short>(pageNum);
    bool ok = true;
    if (!Prnt_StartPage(&sp, j.platform)) {
        stream_failed("InsertBlankPage() :: Start page Fail !");
        ok = false;
    }
    EndCommandGroup();
    GDI_SEND_PAGE_PARAM send = j.lastSend;
    unsigned char *blank = static_cast<unsigned char *>(calloc(send.sendImgBufLen ? send.sendImgBufLen : 1, 1));
    send.sendImgBuf = blank;
    if (!blank || !Prnt_SendPage(&send, j.platform, pageNum)) {
        stream_failed("InsertBlankPage() :: Send page Fail!");
        ok = false;
    }
    free(blank);
    EndCommandGroup();
    GDI_END_PAGE_PARAM ep;
    memset(&ep, 0, sizeof ep);
    ep.page = g_page + 1;
    ep.bMachDup = 0;
    ep.resolutionE = j.lastResolution;
    ep.densityE = j.value(DENSITY);
    if (!Prnt_EndPage(&ep, j.platform)) {
        stream_failed("InsertBlankPage() :: End page Fail !");
        ok = false;
    }
    EndCommandGroup();
    return ok;
}

/* GdiColorLib: grey rows first_row.. of the page (`height` rows from `grey`)
 * to the same rows of the device image (`out`, outLen bytes for them); the
 * screen stays anchored to the page. */
void convert(const Job &j, const GDI_PAGE_LAYOUT &l, const unsigned char *grey, int stride, int width,
             int first_row, int height, unsigned char *out, size_t outLen)
{
    CMS_TRANSFER_SRC src;
    memset(&src, 0, sizeof src);
    src.cbStructSize = 51;
    src.ColorSrcData = const_cast<unsigned char *>(grey);
    src.cbSize = stride * height;
    src.InputDataY = static_cast<uint16_t>(first_row);
    src.InputColorSpaceMode = 1;
    src.InputDataWidth = static_cast<uint16_t>(width);
    src.InputDataHeight = static_cast<uint16_t>(height);
    src.InputDataLineByte = static_cast<uint32_t>(stride);
    src.CMSType = 2;
    CMS_SETTINGS set;
    memset(&set, 0, sizeof set);
    set.cbStructSize = 31;
    set.PaperSize = static_cast<uint16_t>(l.paperCode);
    set.DpiMode = static_cast<uint8_t>(j.value(DPI1200));
    set.PrintMode = 1;
    set.BitMode = j.b2Bit ? 1 : 0;
    set.TonerSaveMode = static_cast<uint8_t>(j.value(TONERMODE));
    set.SpecialMode = 1;
    set.PrintBlackByKOnly = 1;
    set.TonerDensityLevel = static_cast<uint8_t>(j.value(DENSITY));
    set.ColorBalanceCyanLevel = set.ColorBalanceMagentaLevel = set.ColorBalanceYellowLevel = 3;
    set.ColorBalanceBlackLevel = set.ContrastLevel = set.SaturationLevel = set.BrightnessLevel = 3;
    set.SpcDrawing = static_cast<uint8_t>(isQvkilda ? j.value(EngineeringDrawings) : 0);
    CMS_TRANSFER_DST dst;
    memset(&dst, 0, sizeof dst);
    dst.cbStructSize = 36;
    dst.ColorDstData = out;
    dst.cbSize = static_cast<int32_t>(outLen);
    dst.OutputColorSpaceMode = 1;
    dst.OutputDataWidth = src.InputDataWidth;
    dst.OutputDataHeight = src.InputDataHeight;
    dst.OutputBitMode = set.BitMode;
    pGetCMSDllVersion(CMS_PLATFORM_kilda);
    pGdiColormain(CMS_PLATFORM_kilda, &src, &set, nullptr, &dst);
}

/* The colour library takes band origins up to this row only: a taller page
 * is drawn and converted whole. */
const int kColourOriginLimit = 40819;

/* Rows of a render band: about 2 MiB of grey pixels. */
int band_rows(int width, int height)
{
    if (height > kColourOriginLimit)
        return height;
    const int rows = (2 << 20) / width;
    return rows < 1 ? 1 : rows;
}

/* Makes room for a band of `size` grey bytes. */
bool grey_room(Job &j, size_t size)
{
    if (size <= j.greySize)
        return true;
    free(j.grey);
    j.grey = static_cast<unsigned char *>(malloc(size));
    j.greySize = j.grey ? size : 0;
    return j.grey != nullptr;
}

/* Device rows handed to the writer at a time: one JBIG stripe of PLATFORM_Z. */
const int kDeviceRows = 256;

/* The stripe of device rows being filled for the writer: page rows `first`
 * .. first + 255 (fewer at the end of the page). */
struct StripeOut {
    GDI_PAGE_PIPE *pipe;
    GDI_PIPE_PAGE *page;
    int height;
    size_t lineBytes;
    unsigned char *rows;
    int first;
    int filled;
};

/* GdiColorLib into device rows, inverted for a negative print. */
void convert_rows(const Job &j, const GDI_PAGE_LAYOUT &l, const unsigned char *grey, int width, int first_row,
                  int rows, unsigned char *out, size_t len)
{
    convert(j, l, grey, width, width, first_row, rows, out, len);
    if (j.value(NEGATIVEPRINT) != 0)
        for (size_t i = 0; i < len; i++)
            out[i] = static_cast<unsigned char>(~out[i]);
}

/* Converts `rows` grey rows of the page from first_row (`grey`) into the
 * stripes for the writer, handing each over once full. A page too tall for
 * the colour library's band origins is converted at once and then cut into
 * stripes. False when no memory was left or the writer stopped. */
bool send_rows(const Job &j, StripeOut &out, const GDI_PAGE_LAYOUT &l, const unsigned char *grey, int width,
               int first_row, int rows)
{
    const size_t lineBytes = out.lineBytes;
    unsigned char *whole = nullptr;
    if (first_row + rows > kColourOriginLimit) {
        whole = static_cast<unsigned char *>(malloc(static_cast<size_t>(rows) * lineBytes));
        if (whole)
            convert_rows(j, l, grey, width, first_row, rows, whole, static_cast<size_t>(rows) * lineBytes);
    }
    bool ok = whole || first_row + rows <= kColourOriginLimit;
    for (int done = 0; ok && done < rows;) {
        const int row = first_row + done;
        if (!out.rows) {
            out.first = row;
            out.filled = 0;
            out.rows = static_cast<unsigned char *>(malloc(static_cast<size_t>(kDeviceRows) * lineBytes));
            if (!out.rows) {
                ok = false;
                break;
            }
        }
        const int stripeEnd = out.height - out.first < kDeviceRows ? out.height : out.first + kDeviceRows;
        const int left = stripeEnd - row;
        const int n = rows - done < left ? rows - done : left;
        unsigned char *dst = out.rows + static_cast<size_t>(out.filled) * lineBytes;
        const size_t len = static_cast<size_t>(n) * lineBytes;
        if (whole)
            memcpy(dst, whole + static_cast<size_t>(done) * lineBytes, len);
        else
            convert_rows(j, l, grey + static_cast<size_t>(done) * static_cast<size_t>(width), width, row, n, dst,
                         len);
        out.filled += n;
        done += n;
        if (n == left) {
            ok = gdi_pipe_add_rows(out.pipe, out.page, out.rows, static_cast<unsigned long>(out.first),
                                   static_cast<unsigned long>(out.filled)) != 0;
            out.rows = nullptr;
        }
    }
    free(whole);
    if (!ok && !gdi_pipe_stopped(out.pipe)) {
        fprintf(stderr, "DEBUG: failed to malloc(%zu)\n", static_cast<size_t>(kDeviceRows) * lineBytes);
        fprintf(stderr, "ERROR: main() :: Malloc pMonoImgBuf Fail ! \n");
    }
    return ok;
}

/* Renders the page band by band (no flag bytes: nothing reads them) and
 * hands it, converted, to the writer a stripe at a time, which codes it
 * meanwhile: the page exists whole neither in grey nor as device image.
 * The bands are cut only where the engine says that drawing them apart
 * gives the pixels of the whole page: the stream does not depend on the
 * band size. */
PageResult render_and_send(Job &j, GDI_PAGE_PIPE *pipe, GDI_PIPE_PAGE *page, FPDF_PAGE fpage, int index,
                           const RenderPageSetting &setting, const GDI_PAGE_LAYOUT &l, size_t lineBytes)
{
    const int width = setting.width, height = setting.height;
    VELORA_PAGE_BANDS *bands = VELORA_OpenPageBands(fpage, &setting);
    const int wanted = band_rows(width, height);
    StripeOut out = {pipe, page, height, lineBytes, nullptr, 0, 0};
    bool drawn = bands != nullptr, sent = true;
    for (int first = 0, rows = 0; drawn && sent && first < height; first += rows) {
        rows = VELORA_PageBandRows(bands, first, wanted);
        drawn = rows > 0 && grey_room(j, static_cast<size_t>(width) * static_cast<size_t>(rows)) &&
                VELORA_RenderPageBand(bands, first, rows, j.grey, static_cast<size_t>(width)) == 0;
        sent = !drawn || send_rows(j, out, l, j.grey, width, first, rows);
    }
    free(out.rows);
    VELORA_ClosePageBands(bands);
    if (!drawn) {
        fprintf(stderr,
                "DEBUG: failed to VELORA_RenderPageToBmp(%p, &pageSetting),index=%d, pageSetting.width = %d, "
                "pageSetting.height = %d\n",
                static_cast<void *>(fpage), index, setting.width, setting.height);
        fprintf(stderr, "ERROR: Page %d of the document cannot be rendered.\n", index + 1);
        return PageResult::stop;
    }
    return sent ? PageResult::printed : PageResult::fatal;
}

void release_page(PageWork *w)
{
    Prnt_ReleasePageCode(&w->pipe.code);
    delete w;
}

/* The writer: one coded page into the stream (start doc before the first). */
int write_page(void *job, GDI_PIPE_PAGE *page)
{
    Job &j = *static_cast<Job *>(job);
    PageWork *w = static_cast<PageWork *>(page->user);
    g_page = w->pageNum;
    bool ok = j.docStarted || start_doc(j);
    if (ok) {
        if (IsManDuplex) {
            const bool odd = g_page % 2 == 1;
            gSendDataToDevice = isQvkilda ? !odd : odd;
        }
        const GDI_PAGE_LAYOUT &l = w->layout;
        GDI_START_PAGE_PARAM sp = page_start_param(j, l, w->feedEdge, w->pageNum);
        if (!Prnt_StartPage(&sp, j.platform))
            stream_failed("main() :: Start page Fail !");
        EndCommandGroup();
        GDI_SEND_PAGE_PARAM &send = page->send;
        if (!page->code.piece || !Prnt_SendCodedPage(&send, j.platform, 0, &page->code))
            stream_failed("main() :: Send page Fail !");
        EndCommandGroup();
        GDI_END_PAGE_PARAM ep;
        memset(&ep, 0, sizeof ep);
        ep.page = g_page;
        ep.bMachDup = j.value(AUTODUPLEX) != 0;
        ep.resolutionE = l.resolution;
        const int widthPoints = isQvkilda && l.isCustom ? l.customWidth : l.pageWidth;
        ep.paperWidthE = static_cast<int>(widthPoints / 72.0 * 25.4);
        ep.densityE = j.value(DENSITY);
        if (!Prnt_EndPage(&ep, j.platform))
            stream_failed("main() :: End page Fail !");
        EndCommandGroup();
        j.lastStart = sp;
        j.lastSend = send;
        j.lastResolution = l.resolution;
    }
    release_page(w);
    return ok ? 1 : 0;
}

void drop_page(void *, GDI_PIPE_PAGE *page) { release_page(static_cast<PageWork *>(page->user)); }

/* Renders and converts page `index` and hands it to the writer. */
PageResult print_page(Job &j, GDI_PAGE_PIPE *pipe, int index)
{
    FPDF_PAGE page = FPDF_LoadPage(j.doc, index);
    if (!page) {
        fprintf(stderr, "DEBUG: LoadPage failed\n");
        fprintf(stderr, "ERROR: Page %d of the document cannot be read.\n", index + 1);
        return PageResult::stop;
    }
    fprintf(stderr, "DEBUG: Loaded page[%d]\n", index);
    const int pw = static_cast<int>(lround(FPDF_GetPageWidth(page)));
    const int ph = static_cast<int>(lround(FPDF_GetPageHeight(page)));
    fprintf(stderr, "DEBUG: pageWidth = %d, pageHeight = %d\n", pw, ph);
    if (Canceled) {
        FPDF_ClosePage(page);
        return PageResult::stop;
    }
    GDI_LAYOUT_JOB lj = {j.platform, j.paperArray, j.ppd, j.num_options, j.options, j.argv[5],
                         j.info, is1200dpi, j.isastra, j.b2Bit};
    GDI_PAGE_LAYOUT l;
    if (!GetPageLayout(&lj, pw, ph, &l)) {
        FPDF_ClosePage(page);
        return PageResult::skipped;
    }
    const int pageNum = ++j.pagesMade;
    fprintf(stderr, "PAGE: %d %d\n", pageNum, j.copies);
    if (IsManDuplex && !j.mDuplexText[0])
        reason_text(j.ppd, "MDuplex", j.mDuplexText, sizeof j.mDuplexText);

    const bool longEdge = j.value(LONGEDGEFEED) == 1 &&
                          (isQvkilda || (j.platform == PLATFORM_C ? l.paperCode == 6 : l.paperCode == 11));
    const int feedEdge = longEdge ? 0x40 : 0;
    const int rotation = getRotation(j.info, j.platform, j.mDuplexType, feedEdge, pageNum, l.customRotate90);
    fprintf(stderr, "DEBUG: ## rotation = %d\n", rotation);
    /* Long-edge feed: the device takes the sheet sideways, so the canvas is turned. */
    const int width = longEdge ? l.imageHeight : l.imageWidth;
    const int height = longEdge ? l.imageWidth : l.imageHeight;
    /* The whole page is drawn: it is fitted with its own proportions, also
     * when it was cut to the device's largest paper. */
    int renderW = 0, renderH = 0;
    GetTargetPaperWHWithRotation(width, height, pw, ph, &renderW, &renderH, rotation);
    fprintf(stderr, "DEBUG: renderWidth = %d, renderHeight = %d\n", renderW, renderH);

    RenderPageSetting setting;
    memset(&setting, 0, sizeof setting);
    setting.pageIndex = index;
    setting.renderBmpFormat = VELORA_BMP_FORMAT_GRAY8;
    setting.width = width;
    setting.height = height;
    setting.startX = (width - renderW) / 2;
    setting.startY = (height - renderH) / 2;
    setting.sizeX = renderW;
    setting.sizeY = renderH;
    setting.rotation = rotation;
    setting.sendFont = setting.deepenThinLine = setting.openXLine = true;
    if (isQvkilda)
        setting.xRes = setting.yRes = l.resolution;
    /* The page goes to the writer before its rows, which follow band by band. */
    const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t imgLen = pixels / 8 * (j.b2Bit ? 2 : 1);
    PageWork *w = new (std::nothrow) PageWork();
    if (!w) {
        FPDF_ClosePage(page);
        fprintf(stderr, "ERROR: main() :: Malloc pMonoImgBuf Fail ! \n");
        return PageResult::fatal;
    }
    w->pageNum = pageNum;
    w->layout = l;
    w->feedEdge = feedEdge;
    w->pipe.send = page_send_param(j, width, height, nullptr, imgLen);
    w->pipe.platform = j.platform;
    w->pipe.user = w;
    gdi_pipe_post(pipe, &w->pipe);
    PageResult r = render_and_send(j, pipe, &w->pipe, page, index, setting, l, imgLen / static_cast<size_t>(height));
    FPDF_ClosePage(page);
    if (r == PageResult::printed && j.platform == PLATFORM_M && Canceled) {
        j.skipEndOfDoc = true;
        r = PageResult::stop;
    }
    gdi_pipe_end_page(pipe, &w->pipe, r == PageResult::printed);
    return r;
}

/* Manual duplex: the first half went out while printing; now the turn-over
 * command and the second half. */
void finish_manual_duplex(Job &j)
{
    char safe[256];
    fprintf(stderr, "INFO:%s\n", kest_log_safe(j.mDuplexText, safe, sizeof safe));
    gSendDataToDevice = 1;
    const int n = j.value(COLLATE) == 1 ? j.copies : 1;
    if (!isQvkilda) {
        ReplayCacheFile(JOB_FILE_ODD, n - 1, 4096);
        RemoveJobFile(JOB_FILE_ODD);
        SendManualDuplexCmd(j.platform);
        const int last = g_page;
        for (int k = 0; k < n; k++) {
            if (last % 2 == 1 && j.value(REVERSE) == 0)
                InsertBlankPage(j);
            ReplayEvenPagesDescending(last);
            if (last % 2 == 1 && j.value(REVERSE) == 1)
                InsertBlankPage(j);
        }
        RemoveJobFile(JOB_FILE_EVEN);
    } else {
        if (g_page == 1)
            EditMediaSource(JobFileName(JOB_FILE_ODD), j.value(INPUTSLOT));
        ReplayCacheFile(JOB_FILE_EVEN, n - 1, 4096);
        RemoveJobFile(JOB_FILE_EVEN);
        if (g_page != 1)
            SendManualDuplexCmd(j.platform);
        ReplayCacheFile(JOB_FILE_ODD, n, 4096);
        RemoveJobFile(JOB_FILE_ODD);
    }
    EndCommandGroup();
}

void end_doc(Job &j)
{
    if ((j.value(AUTODUPLEX) != 0 && g_page % 2 == 1) ||
        (isQvkilda && IsManDuplex && g_page % 2 == 1 && g_page > 1))
        InsertBlankPage(j);
    if (!Canceled && j.value(COLLATE) == 1 && j.copies > 1 && !IsManDuplex) {
        ReplayCacheFile(JOB_FILE_COLLATE, j.copies - 1, 32768);
        EndCommandGroup();
    }
    RemoveJobFile(JOB_FILE_COLLATE);
    if (IsManDuplex && !Canceled)
        finish_manual_duplex(j);
    GDI_END_DOC_PARAM end = {g_page, j.value(AUTODUPLEX) != 0};
    gSendDataToDevice = 1;
    if (!Prnt_EndDoc(&end, j.platform))
        stream_failed("main() :: End doc Fail !");
    EndCommandGroup();
}

int run(Job &j, int argc)
{
    char safe[4096];
    if (argc == 6) {
        if (!CopyStdinToTempFile(j.pdfPath, sizeof j.pdfPath)) {
            fprintf(stderr, "ERROR: Unable to copy PDF file: %s\n", strerror(errno));
            return 1;
        }
        fprintf(stderr, "DEBUG: copying to temp print file \"%s\"\n", kest_log_safe(j.pdfPath, safe, sizeof safe));
    } else {
        snprintf(j.pdfPath, sizeof j.pdfPath, "%s", j.argv[6]);
        fprintf(stderr, "DEBUG: Use the filename on the command-line \"%s\"\n",
                kest_log_safe(j.pdfPath, safe, sizeof safe));
    }
    fprintf(stderr, "DEBUG: Current filename: %s\n", kest_log_safe(j.pdfPath, safe, sizeof safe));

    Color_bit = 1;
    g_ismiddlepage = 1;
    if (!InitCMSDLL())
        return 1;
    InitCUPSDLL();
    if (!open_ppd(j))
        return 1;
    BlankSuppressflag = isBlankSuppress(j.argv[5], j.ppd);
    char os[64];
    get_os_info(os);
    j.isastra = strstr(os, "astra") != nullptr;

    j.doc = FPDF_LoadDocument(j.pdfPath, "");
    if (!j.doc) {
        fprintf(stderr, "ERROR: Load PDF failed.\n");
        return 1;
    }
    j.pageCount = FPDF_GetPageCount(j.doc);
    Canceled = 0;
    g_page = 0;
    j.copies = atoi(j.argv[4]) > 0 ? atoi(j.argv[4]) : 1;
    read_options(j);

    GDI_PAGE_PIPE pipe;
    if (!gdi_pipe_start(&pipe, write_page, drop_page, &j)) {
        fprintf(stderr, "ERROR: The page writer cannot be started.\n");
        return 1;
    }
    bool fatal = false;
    for (int i = 0; i < j.pageCount && !Canceled && !fatal && !gdi_pipe_stopped(&pipe); i++) {
        PageResult r = print_page(j, &pipe, i);
        if (r == PageResult::skipped) {
            j.pageFailed = true;
            continue;
        }
        fatal = r == PageResult::fatal;
        if (r == PageResult::stop) {
            j.pageFailed = !Canceled;
            break;
        }
    }
    gdi_pipe_finish(&pipe);
    if (fatal || pipe.stopped)
        return 1;
    /* The stream's page count from here on: the pages begun, as before the writer had them. */
    g_page = j.pagesMade;
    if (j.docStarted && !j.skipEndOfDoc)
        end_doc(j);
    StopKeepAlive();
    if (IsManDuplex && j.docStarted && !Canceled)
        sleep(10);
    if (g_page > 0 && !j.pageFailed && !g_streamFailed) {
        fprintf(stderr, "INFO: Ready to print.\n");
        return 0;
    }
    fprintf(stderr, g_page > 0 ? "ERROR: Some pages of the document were not printed.\n"
                               : "ERROR: No pages found!\n");
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    setlocale(LC_ALL, "");
    setvbuf(stderr, nullptr, _IONBF, 0);
    /* Large buffers (page images, coded pages) are mapped and go back to the
     * system when freed: the writer thread frees what the page loop made, and
     * a heap hole left by one page stayed resident beside the next. */
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "ERROR: job-id user title copies options [file]\n");
        return 1;
    }
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_sigterm;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGTERM, &sa, nullptr);
    InitKeepAliveDevice();
    /* The stream gets a descriptor of its own; whatever else writes to
     * standard output (the engine, libraries) lands in the log. */
    gDeviceFd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (gDeviceFd < 0)
        gDeviceFd = STDOUT_FILENO;
    else
        dup2(STDERR_FILENO, STDOUT_FILENO);

    FPDF_LIBRARY_CONFIG config;
    memset(&config, 0, sizeof config);
    config.version = 2;
    config.m_RendererType = FPDF_RENDERERTYPE_AGG;
    FPDF_InitLibraryWithConfig(&config);

    Job job;
    job.argv = argv;
    int status = run(job, argc);

    StopKeepAlive();
    RemoveJobFiles();
    if (job.options)
        pfcupsFreeOptions(job.num_options, job.options);
    free(job.optionText);
    free(job.grey);
    if (job.ppd)
        pfppdClose(job.ppd);
    if (job.doc)
        FPDF_CloseDocument(job.doc);
    FPDF_DestroyLibrary();
    ReleaseDLLs();
    return status;
}
