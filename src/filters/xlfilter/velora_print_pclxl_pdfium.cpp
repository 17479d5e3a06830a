/*
 * Turns a PDF into PCL XL through a rendering engine, driven by the filter's renderer context.
 * pdfium_xlfilter makes a private work folder, starts the engine there, and fills a
 * Velora_PrintSetting first with fixed defaults and then from the context. It then logs the
 * setting, renders and shuts the engine down. The fill step maps the tray and media choices for
 * body, cover and back-cover sheets onto the first, last and ordinary paper fields, and derives
 * the paper size code from the page size choice and the printer family.
 */
#include "velora_print_pclxl_pdfium.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "velora_option.h"

namespace {

// Texts longer than the field are cut, as the record's fields are fixed.
template <size_t N> void set_text(char (&field)[N], const char *text)
{
    // strnlen stops at N-1, so with N of 20 a 30-character text keeps its first 19 characters plus
    // the terminator.
    size_t n = strnlen(text, N - 1);
    memcpy(field, text, n);
    field[n] = '\0';
}

struct sheet {
    const inputslot_attributes *slot;
    const mediatype_attributes *media;
};

void put_sheet(const sheet &s, const sheet &body, int *source, char (&type)[20])
{
    // A sheet without its own slot or media falls back to the body's; for example, a cover with a
    // slot but no media takes the body's media type.
    const inputslot_attributes *slot = s.slot ? s.slot : body.slot;
    const mediatype_attributes *media = s.media ? s.media : body.media;
    // The source keeps its prior value when no slot is known or its position is negative, and the
    // type likewise keeps its value when the media name is empty.
    if (slot && slot->media_position >= 0)
        *source = slot->media_position;
    if (media && media->mediatype_name[0])
        set_text(type, media->mediatype_name);
}

int paper_size_code(const velora_xlfilter_context *ctx)
{
    const char *choice = ctx->pagesize_attr ? ctx->pagesize_attr->choice : "";
    // Without a page size attribute the code is A4.
    int code = ctx->pagesize_attr ? get_option_id(choice, option_pagesize) : SIZE_A4;
    // These families take a size their PPD does not offer as a custom one.
    if ((ctx->is_mirra_model || ctx->is_norva_model || ctx->is_pesko_model) &&
        !is_in_ppd_pagesize_list(choice, option_pagesize))
        code = SIZE_CUSTOM;
    return code;
}

void fill_watermark(Velora_PrintSetting *s)
{
    char host[256] = "";
    // host starts zeroed and only size-1 bytes are offered, so the name stays terminated even if
    // it is truncated.
    if (gethostname(host, sizeof host - 1) != 0) {
        fprintf(stderr, "DEBUG: Failed to get hostname.\n");
        set_text(host, "Unknown");
    }
    char when[64] = "";
    time_t now = time(nullptr);
    struct tm local;
    // If the local time can't be computed, the time field of the watermark stays empty.
    if (localtime_r(&now, &local))
        strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
    snprintf(s->suyuan_watermark, sizeof s->suyuan_watermark, "hostname:[%s],time:[%s]", host,
             when);
    fprintf(stderr, "DEBUG: sy: %s\n", s->suyuan_watermark);
}

void log_setting(const Velora_PrintSetting *s)
{
    fprintf(stderr, "DEBUG: copies: %zu\n", s->copies);
    fprintf(stderr, "DEBUG: color: %d\n", s->color);
    fprintf(stderr, "DEBUG: res: %d %d\n", s->xres, s->yres);
    fprintf(stderr, "DEBUG: orientation: %d\n", s->orientation);
    fprintf(stderr, "DEBUG: first papertype: %s\n", s->first_papertype);
    fprintf(stderr, "DEBUG: first papersource: %d\n", s->first_papersource);
    fprintf(stderr, "DEBUG: last papertype: %s\n", s->last_papertype);
    fprintf(stderr, "DEBUG: last papersource: %d\n", s->last_papersource);
    fprintf(stderr, "DEBUG: papersize: %d\n", s->papersize);
    fprintf(stderr, "DEBUG: papertype: %s\n", s->papertype);
    fprintf(stderr, "DEBUG: papersource: %d\n", s->papersource);
    fprintf(stderr, "DEBUG: duplex: %d\n", s->duplex);
    fprintf(stderr, "DEBUG: collate: %d\n", s->collate);
    fprintf(stderr, "DEBUG: output pagesize: %d\n", s->is_output_pagesize);
    fprintf(stderr, "DEBUG: sp: %d\n", s->sparam.is_mirra);
}

// The engine's work files go into a folder of this job alone, never into a
// shared, predictable one.
bool make_work_folder(char *path, size_t size)
{
    const char *tmp = getenv("TMPDIR");
    if (!tmp || !tmp[0])
        tmp = "/tmp";
    // A path that would not fit is refused rather than truncated; mkdtemp then replaces the six
    // X's with a unique name and creates the folder.
    if (snprintf(path, size, "%s/kest-xlfilter-XXXXXX", tmp) >= static_cast<int>(size))
        return false;
    return mkdtemp(path) != nullptr;
}

} // namespace

void velora_pclxl_setting_init(Velora_PrintSetting *s)
{
    memset(s, 0, sizeof *s);
    s->copies = 1;
    s->papersize = SIZE_A4;
    set_text(s->papertype, "Plain");
    s->papersource = 1;
    set_text(s->first_papertype, "Plain");
    s->first_papersource = 1;
    set_text(s->last_papertype, "Plain");
    s->last_papersource = 1;
    s->xres = 600;
    s->yres = 600;
    s->redblack_type = 4;
    s->gamma = 1.0f;
}

void fill_velora_print_setting(const velora_xlfilter_context *ctx, const char *job_id_text,
                               Velora_PrintSetting *s)
{
    // The job id comes from the first command-line argument; a missing one gives 0.
    s->job_id = job_id_text ? atoi(job_id_text) : 0;
    // Job copies are passed on only when the printer supports collation and the count is positive;
    // otherwise copies is 1.
    s->copies = ctx->is_support_collate && ctx->job_copies > 0
                    ? static_cast<size_t>(ctx->job_copies)
                    : 1;
    s->color = ctx->colormodel;
    s->orientation = ctx->orientation;
    s->duplex = ctx->duplex_type;
    // Printers without collate support always get MODE_COLLATE, while the mirra family gets
    // MODE_NON_COLLATE whatever the user chose.
    if (ctx->is_support_collate)
        s->collate = ctx->is_mirra_model ? MODE_NON_COLLATE
                                         : (ctx->is_collate ? MODE_COLLATE : MODE_NON_COLLATE);
    else
        s->collate = MODE_COLLATE;
    s->papersize = paper_size_code(ctx);

    const sheet body{ctx->inputslot_attr, ctx->mediatype_attr};
    const sheet cover{ctx->cover_first_inputslot_attr, ctx->cover_first_mediatype_attr};
    const sheet back{ctx->back_cover_inputslot_attr, ctx->back_cover_mediatype_attr};
    put_sheet(body, body, &s->papersource, s->papertype);
    // In reverse booklet order the cover's tray and media go to the last sheet and the body's go
    // to the first.
    if (ctx->is_booklet_reverse) {
        put_sheet(body, body, &s->first_papersource, s->first_papertype);
        put_sheet(cover, body, &s->last_papersource, s->last_papertype);
    } else {
        put_sheet(ctx->is_cover_print || ctx->is_first_print ? cover : body, body,
                  &s->first_papersource, s->first_papertype);
        // A back cover is ignored in booklet mode, so the last sheet keeps the body's paper.
        put_sheet(ctx->is_back_cover_print && !ctx->is_booklet ? back : body, body,
                  &s->last_papersource, s->last_papertype);
    }

    if (ctx->res_attr) {
        s->xres = ctx->res_attr->res_x;
        s->yres = ctx->res_attr->res_y;
    }
    s->feed_orientation = ctx->is_longedgefeed ? ctx->longedgefeed_type : 0;
    s->is_output_pagesize = ctx->is_output_pagesize;
    s->redblack_type = ctx->redblack_type;
    s->gamma = ctx->gamma;
    s->is_image_mode = ctx->is_image_mode;
    s->manualDuplexPageNum = ctx->manualDuplexPageNum;
    s->back_papersource = ctx->back_papersource;
    s->is_bottom_ash_remove = ctx->is_bottom_ash_remove;
    // XLine use is enabled only for the A3 and A4 sizes.
    s->isUseXLine = s->papersize == SIZE_A3 || s->papersize == SIZE_A4;
    s->sparam.is_mirra = ctx->is_mirra_model;
    s->sparam.is_norva = ctx->is_norva_model;
    s->sparam.is_fenno = ctx->is_fenno_model;
    s->sparam.is_hesta = ctx->is_hesta_model;
    s->sparam.is_pesko = ctx->is_pesko_model;
    s->is_suyuan_watermark = ctx->is_suyuan_watermark;
    if (ctx->is_suyuan_watermark)
        fill_watermark(s);
    s->page_orientation = ctx->page_orientation;
    // Only the low byte is kept; for example, 511 becomes 255.
    s->xor_value = static_cast<unsigned char>(ctx->xor_value);
    s->is_elki = ctx->is_elki_model;
}

int pdfium_xlfilter(const velora_xlfilter_context *ctx, const char *pdf_path, int argc,
                    char *argv[])
{
    if (!ctx || !pdf_path)
        return 0;
    char work[1024];
    if (!make_work_folder(work, sizeof work)) {
        fprintf(stderr, "ERROR: Unable to create a work folder for rendering.\n");
        return 0;
    }
    void *handle = VELORA_Print_Init(work);
    Velora_PrintSetting setting;
    velora_pclxl_setting_init(&setting);
    fill_velora_print_setting(ctx, argc > 1 ? argv[1] : nullptr, &setting);
    log_setting(&setting);

    int pages = 0;
    // Without an engine handle nothing is rendered and 0 pages are returned, though the setting
    // has still been built and logged.
    if (handle) {
        VELORA_Set_PrintSetting(handle, &setting);
        pages = VELORA_Print_StartRender(handle, PRINTING_PCLXL, pdf_path, "");
        VELORA_Print_Exit(handle);
    } else {
        fprintf(stderr, "ERROR: Unable to start the PDF engine.\n");
    }
    // rmdir removes the folder only if the engine left it empty.
    rmdir(work);
    return pages;
}
