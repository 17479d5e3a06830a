/* Page surgery: split, merge and crop box. Pages are copied with their
 * resources into a new document (MuPDF's graft), which is written to a
 * private temporary file beside the output and renamed over it only when
 * complete, so that a failure never leaves a partial output behind. */
#include "velora_pdf_engine.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <mupdf/pdf.h>

#include "engine_context.h"
#include "kest_document.h"
#include "kest_render.h"

namespace {

/* Saves `pdf` as output_path through a temporary file in the same folder. */
bool save_whole(fz_context *ctx, pdf_document *pdf, const char *output_path)
{
    if (!output_path || !*output_path) {
        kest_log("kestpdf: no output file named");
        return false;
    }
    std::string temp = std::string(output_path) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        kest_log("kestpdf: cannot create a file beside %s: %s", output_path, strerror(errno));
        return false;
    }
    close(fd);
    bool saved = true;
    fz_var(saved);
    pdf_write_options options = pdf_default_write_options;
    options.do_compress = 1;
    fz_try(ctx) pdf_save_document(ctx, pdf, temp.c_str(), &options);
    fz_catch(ctx) {
        kest_log("kestpdf: cannot write %s: %s", output_path, fz_caught_message(ctx));
        saved = false;
    }
    if (saved && rename(temp.c_str(), output_path) != 0) {
        kest_log("kestpdf: cannot write %s: %s", output_path, strerror(errno));
        saved = false;
    }
    if (!saved)
        unlink(temp.c_str());
    return saved;
}

/* A new document of its own context for the output of one operation. */
struct output_document {
    fz_context *ctx = kest_context_new();
    pdf_document *pdf = nullptr;

    output_document()
    {
        if (!ctx)
            return;
        fz_try(ctx) pdf = pdf_create_document(ctx);
        fz_catch(ctx) pdf = nullptr;
    }
    ~output_document()
    {
        if (ctx) {
            pdf_drop_document(ctx, pdf);
            fz_drop_context(ctx);
        }
    }
    output_document(const output_document &) = delete;
    output_document &operator=(const output_document &) = delete;
};

/* MuPDF's graft copies a page without its annotations, yet stamps, comments
 * and filled-in form fields are printed. Each annotation is copied without
 * the keys that tie it to other objects of the source (its page, its field
 * parent, its pop-up, the note it replies to, its actions), which would drag
 * the whole source document along; a form field's inheritable values come
 * along so that its appearance can still be made. Pop-ups and links never
 * print and are left out. */
bool is_link_key(fz_context *ctx, pdf_obj *key)
{
    static pdf_obj *const links[] = {PDF_NAME(P),   PDF_NAME(Parent), PDF_NAME(Popup), PDF_NAME(IRT),
                                     PDF_NAME(A),   PDF_NAME(AA),     PDF_NAME(Dest)};
    for (pdf_obj *link : links)
        if (pdf_name_eq(ctx, key, link))
            return true;
    return false;
}

void copy_annotations(fz_context *ctx, pdf_graft_map *map, pdf_document *out, pdf_obj *from_page, pdf_obj *to_page)
{
    pdf_obj *annots = pdf_dict_get(ctx, from_page, PDF_NAME(Annots));
    const int count = pdf_array_len(ctx, annots);
    if (count == 0)
        return;
    static pdf_obj *const field_keys[] = {PDF_NAME(FT), PDF_NAME(V), PDF_NAME(DA), PDF_NAME(Q), PDF_NAME(Ff),
                                          PDF_NAME(Opt)};
    pdf_obj *copies = pdf_dict_put_array(ctx, to_page, PDF_NAME(Annots), count);
    for (int i = 0; i < count; ++i) {
        pdf_obj *annot = pdf_array_get(ctx, annots, i);
        pdf_obj *subtype = pdf_dict_get(ctx, annot, PDF_NAME(Subtype));
        if (!pdf_is_dict(ctx, annot) || pdf_name_eq(ctx, subtype, PDF_NAME(Popup)) ||
            pdf_name_eq(ctx, subtype, PDF_NAME(Link)))
            continue;
        pdf_obj *copy = pdf_add_new_dict(ctx, out, pdf_dict_len(ctx, annot) + 1);
        pdf_array_push_drop(ctx, copies, copy);
        for (int k = 0, n = pdf_dict_len(ctx, annot); k < n; ++k) {
            pdf_obj *key = pdf_dict_get_key(ctx, annot, k);
            if (is_link_key(ctx, key))
                continue;
            pdf_dict_put_drop(ctx, copy, key, pdf_graft_mapped_object(ctx, map, pdf_dict_get_val(ctx, annot, k)));
        }
        if (pdf_name_eq(ctx, subtype, PDF_NAME(Widget)))
            for (pdf_obj *key : field_keys)
                if (!pdf_dict_get(ctx, copy, key))
                    if (pdf_obj *value = pdf_dict_get_inheritable(ctx, annot, key))
                        pdf_dict_put_drop(ctx, copy, key, pdf_graft_mapped_object(ctx, map, value));
        pdf_dict_put(ctx, copy, PDF_NAME(P), to_page);
    }
}

/* Appends pages first..last (0-based) of `source` to `out`. Objects that the
 * pages share (fonts, images) are copied once through `map`. */
bool append_pages(output_document &out, pdf_graft_map *map, kest_document *source, int first, int last)
{
    bool copied = true;
    fz_var(copied);
    fz_try(out.ctx) {
        for (int page = first; page <= last; ++page) {
            pdf_graft_mapped_page(out.ctx, map, -1, source->pdf, page);
            copy_annotations(out.ctx, map, out.pdf, pdf_lookup_page_obj(out.ctx, source->pdf, page),
                             pdf_lookup_page_obj(out.ctx, out.pdf, pdf_count_pages(out.ctx, out.pdf) - 1));
        }
    }
    fz_catch(out.ctx) {
        kest_log("kestpdf: cannot copy pages: %s", fz_caught_message(out.ctx));
        copied = false;
    }
    return copied;
}

/* "first-last", 1-based, within 1..count. */
bool parse_range(const char *text, int count, int *first, int *last)
{
    if (!text || !isdigit(static_cast<unsigned char>(text[0])))
        return false;
    char *end = nullptr;
    errno = 0;
    const long a = strtol(text, &end, 10);
    if (end == text || *end != '-' || errno)
        return false;
    const char *second = end + 1;
    if (!isdigit(static_cast<unsigned char>(*second)))
        return false;
    const long b = strtol(second, &end, 10);
    if (end == second || *end != '\0' || errno || a < 1 || b < a || b > count)
        return false;
    *first = static_cast<int>(a - 1);
    *last = static_cast<int>(b - 1);
    return true;
}

/* Sources opened for one merge: each path once, however often it repeats. */
struct source_set {
    std::vector<std::string> paths;
    std::vector<kest_document *> docs;
    std::vector<pdf_graft_map *> maps;
    fz_context *out_ctx;

    explicit source_set(fz_context *ctx) : out_ctx(ctx) {}
    ~source_set()
    {
        for (pdf_graft_map *map : maps)
            pdf_drop_graft_map(out_ctx, map);
        for (kest_document *doc : docs)
            kest_document_close(doc);
    }
    source_set(const source_set &) = delete;
    source_set &operator=(const source_set &) = delete;

    /* Index of the opened source, or -1. */
    int find_or_open(const char *path, pdf_document *out)
    {
        for (size_t i = 0; i < paths.size(); ++i)
            if (paths[i] == path)
                return static_cast<int>(i);
        kest_document *doc = kest_document_open(path, nullptr);
        if (!doc)
            return -1;
        pdf_graft_map *map = nullptr;
        fz_try(out_ctx) map = pdf_new_graft_map(out_ctx, out);
        fz_catch(out_ctx) map = nullptr;
        if (!map) {
            kest_document_close(doc);
            return -1;
        }
        paths.emplace_back(path);
        docs.push_back(doc);
        maps.push_back(map);
        return static_cast<int>(paths.size() - 1);
    }
};

} // namespace

int VELORA_SplitPDF(const char *input_path, const char *output_path, const char *page_range)
{
    kest_document *source = kest_document_open(input_path, nullptr);
    if (!source)
        return 0;
    int first = 0, last = 0;
    bool done = false;
    if (!parse_range(page_range, kest_document_page_count(source), &first, &last)) {
        kest_log("kestpdf: page range \"%s\" is not first-last within the %d pages of %s", page_range ? page_range : "",
                 kest_document_page_count(source), input_path);
    } else {
        output_document out;
        pdf_graft_map *map = nullptr;
        if (out.pdf) {
            fz_try(out.ctx) map = pdf_new_graft_map(out.ctx, out.pdf);
            fz_catch(out.ctx) map = nullptr;
        }
        done = map && append_pages(out, map, source, first, last) && save_whole(out.ctx, out.pdf, output_path);
        if (map)
            pdf_drop_graft_map(out.ctx, map);
    }
    kest_document_close(source);
    return done ? 1 : 0;
}

int VELORA_MergePDF(const char *const *input_paths, int input_count, const char *output_path)
{
    if (!input_paths || input_count <= 0) {
        kest_log("kestpdf: nothing to merge");
        return 0;
    }
    output_document out;
    if (!out.pdf)
        return 0;
    source_set sources(out.ctx);
    for (int i = 0; i < input_count; ++i) {
        const int s = input_paths[i] ? sources.find_or_open(input_paths[i], out.pdf) : -1;
        if (s < 0) {
            kest_log("kestpdf: merge input %d cannot be read", i + 1);
            return 0;
        }
        kest_document *doc = sources.docs[s];
        if (!append_pages(out, sources.maps[s], doc, 0, kest_document_page_count(doc) - 1))
            return 0;
    }
    return save_whole(out.ctx, out.pdf, output_path) ? 1 : 0;
}

int VELORA_SetCropBox(const char *input_path, int page_index, const char *output_path, float left, float bottom,
                      float right, float top, float tile_width, float tile_height)
{
    if (!isfinite(left) || !isfinite(bottom) || !(right > left) || !(top > bottom) || !isfinite(right) ||
        !isfinite(top) || !(tile_width > 0) || !(tile_height > 0)) {
        kest_log("kestpdf: crop box %g %g %g %g (tile %g x %g) is empty", left, bottom, right, top, tile_width,
                 tile_height);
        return 0;
    }
    kest_document *doc = kest_document_open(input_path, nullptr);
    if (!doc)
        return 0;
    bool done = false;
    if (page_index < 0 || page_index >= kest_document_page_count(doc)) {
        kest_log("kestpdf: %s has no page %d", input_path, page_index + 1);
    } else {
        fz_var(done);
        fz_try(doc->ctx) {
            pdf_obj *page = pdf_lookup_page_obj(doc->ctx, doc->pdf, page_index);
            pdf_dict_put_rect(doc->ctx, page, PDF_NAME(CropBox), fz_make_rect(left, bottom, right, top));
            done = true;
        }
        fz_catch(doc->ctx) kest_log("kestpdf: cannot set the crop box: %s", fz_caught_message(doc->ctx));
        done = done && save_whole(doc->ctx, doc->pdf, output_path);
    }
    kest_document_close(doc);
    return done ? 1 : 0;
}

namespace {

/* A graft map of its own into `out`, or null. */
pdf_graft_map *new_graft_map(output_document &out)
{
    pdf_graft_map *map = nullptr;
    fz_try(out.ctx) map = pdf_new_graft_map(out.ctx, out.pdf);
    fz_catch(out.ctx) map = nullptr;
    return map;
}

/* Sets the crop box of the last page of `out`. */
bool crop_last_page(output_document &out, fz_rect box)
{
    bool cropped = true;
    fz_var(cropped);
    fz_try(out.ctx) {
        pdf_obj *page = pdf_lookup_page_obj(out.ctx, out.pdf, pdf_count_pages(out.ctx, out.pdf) - 1);
        pdf_dict_put_rect(out.ctx, page, PDF_NAME(CropBox), box);
    }
    fz_catch(out.ctx) {
        kest_log("kestpdf: cannot set the crop box: %s", fz_caught_message(out.ctx));
        cropped = false;
    }
    return cropped;
}

} // namespace

int VELORA_PosterTiles(const char *input_path, int level, float tile_width, float tile_height,
                       const char *output_path)
{
    if (level < 1 || level > 16 || !(tile_width > 0) || !(tile_height > 0) || !isfinite(tile_width) ||
        !isfinite(tile_height)) {
        kest_log("kestpdf: poster level %d with tiles of %g x %g", level, tile_width, tile_height);
        return 0;
    }
    kest_document *source = kest_document_open(input_path, nullptr);
    if (!source)
        return 0;
    output_document out;
    bool done = out.pdf != nullptr;
    const int pages = kest_document_page_count(source);
    for (int page = 0; done && page < pages; ++page)
        for (int j = 0; done && j < level * level; ++j) {
            const int column = j / level, row = j % level;
            /* A map of its own per tile, as when each tile was a file of its own. */
            pdf_graft_map *map = new_graft_map(out);
            done = map && append_pages(out, map, source, page, page) &&
                   crop_last_page(out, fz_make_rect(column * tile_width, (level - 1 - row) * tile_height,
                                                    (column + 1) * tile_width, (level - row) * tile_height));
            pdf_drop_graft_map(out.ctx, map);
        }
    done = done && pages > 0 && save_whole(out.ctx, out.pdf, output_path);
    kest_document_close(source);
    return done ? 1 : 0;
}
