/*
 * Builds new PDFs out of page ranges of an input and blank pages: plain and booklet cover sheets,
 * blank padding so that each run of mixed-size pages begins on a front side, and poster tiles.
 * Each builder takes a record filled by read_pdf_attr and collects split pieces and blanks in a
 * path list, in print order. It then merges them with combine_pdf into its own static result
 * buffer, which that builder's next call overwrites. The poster builder removes its intermediate
 * files as it goes; the other builders do not remove their pieces here.
 */
#include "pdf_compose.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "velora_common.h"
#include "pdf_tools.h"
#include "tool_run.h"
#include "velora_pdf_engine.h"

namespace {

using PathList = std::vector<std::string>;

/* Pages first..last (1-based) of `input` as a new file, or "" on failure. */
std::string piece(const char *input, int first, int last)
{
    char path[VELORA_PDF_PATH_SIZE];
    if (split_pdf(first, last, input, path, sizeof path) != 0)
        return "";
    return path;
}

/* A blank page the size of page `index` (0-based), or "" on failure. */
std::string blank_like(const pdf_attributes *pdf_attr, int index)
{
    const page_attributes *page = get_page_attr(pdf_attr, index);
    char path[VELORA_PDF_PATH_SIZE];
    if (!page || get_empty_pdf(page->width, page->height, path, sizeof path) != 0)
        return "";
    return path;
}

void log_list(const PathList &list)
{
    fprintf(stderr, "DEBUG: Cover print process temp files: %zu\n", list.size());
    for (size_t i = 0; i < list.size(); ++i)
        fprintf(stderr, "DEBUG: %zu %s\n", i, list[i].c_str());
}

/* Merges `list` into a new temporary file in `result`; false on failure
 * (the result file is removed). A failed piece stays in the list as ""
 * and makes the merge fail. */
bool merge_into(char *result, const PathList &list)
{
    if (!velora_new_temp(result, VELORA_PDF_PATH_SIZE, "DEBUG: Unable to create tmpfile.\n"))
        return false;
    std::vector<const char *> inputs;
    for (const std::string &path : list)
        inputs.push_back(path.c_str());
    // The merge counts only when combine_pdf returns 0 and velora_has_content accepts the output;
    // otherwise the file is removed and result emptied, so a failed merge leaves no path in
    // result.
    if (combine_pdf(result, inputs.data(), static_cast<int>(inputs.size())) != 0 ||
        !velora_has_content(result)) {
        fputs("DEBUG: Merge pdf files failed.\n", stderr);
        unlink(result);
        result[0] = '\0';
        return false;
    }
    return true;
}

/* Removes an intermediate file at once (overwritten first when clearing is
 * on), so that a long poster job does not keep every tile until job end. */
void discard(const std::string &path)
{
    // Empty paths, the mark of a failed piece, are skipped.
    if (!path.empty())
        clear_data(nullptr, nullptr, path.c_str(), 0, g_need_log_cups_temp_file);
}

/* The content part of a duplex cover job: mixed-size runs each start on a
 * front side, an odd single-size part gets a blank back. */
void append_duplex_content(PathList &list, const std::string &content, const std::string &blank_content,
                           int count)
{
    // Reads the content piece again. A mixed-size piece is padded run by run; otherwise an odd
    // page count gets one blank back, so the back cover starts on a new sheet. A failed init or
    // read counts as single size, and release_pdf_attr takes the null record.
    pdf_attributes *attr = init_pdf_attr(g_pdfscale_path, g_gs_path);
    if (attr && read_pdf_attr(attr, content.c_str()) > 0 && attr->is_mixed_size) {
        const char *mixed = get_mixed_duplex_pdf(attr);
        fprintf(stderr, "DEBUG: mixed_content_page: %s\n", mixed ? mixed : content.c_str());
        // Falls back to the unpadded content when the mixed build fails.
        list.push_back(mixed ? mixed : content);
    } else {
        fprintf(stderr, "DEBUG: content_page: %s\n", content.c_str());
        list.push_back(content);
        if (count % 2)
            list.push_back(blank_content);
    }
    release_pdf_attr(attr);
}

} // namespace

// Walks the pages once and closes a run where the next page differs in size or the input ends; an
// odd run is followed by a blank sized like its last page. Example: sizes A, A, A, B, B give
// pieces 1-3, a blank, then 4-5.
char *get_mixed_duplex_pdf(const pdf_attributes *pdf_attr)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!is_legal_pdf_attributes(pdf_attr))
        return nullptr;
    if (!pdf_attr->is_mixed_size) {
        fputs("DEBUG: Input pdf is not mixed pdf.\n", stderr);
        return nullptr;
    }
    PathList list;
    int n = pdf_attr->num_pages;
    int first = 1;
    for (int i = 1; i <= n; ++i) {
        // With 0-based i, is_diff_page compares 1-based page i + 1, the page after the run, with
        // page i, the run's last.
        if (i < n && !is_diff_page(pdf_attr, i))
            continue;
        /* Pages first..i (1-based) are one run of equally sized pages. */
        list.push_back(piece(pdf_attr->input_filename, first, i));
        if ((i - first + 1) % 2)
            list.push_back(blank_like(pdf_attr, i - 1));
        first = i + 1;
    }
    return merge_into(result, list) ? result : nullptr;
}

// fo, fi, bi and bo are the input pages taken as front outside, front inside, back inside and back
// outside, each only while pages remain, and count is what is left for content. Example: five
// pages with both covers and all sides set give covers 1-2 and 4-5 and content 3, and in duplex a
// blank follows the single content page.
char *get_normal_cover_pdf(const pdf_attributes *pdf_attr, bool is_duplex, bool is_front_cover,
                           bool is_back_cover, bool is_front_in, bool is_front_out, bool is_back_in,
                           bool is_back_out)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!is_legal_pdf_attributes(pdf_attr))
        return nullptr;
    if (!is_front_cover && !is_back_cover)
        return nullptr;
    const char *input = pdf_attr->input_filename;
    int n = pdf_attr->num_pages;
    /* Sides of a cover that is not printed take no page. */
    int fo = is_front_cover && is_front_out;
    int fi = is_front_cover && is_front_in && n - fo > 0;
    int rest = n - fo - fi;
    int bi = is_back_cover && is_back_in && rest > 0;
    int bo = is_back_cover && is_back_out && rest - bi > 0;
    fprintf(stderr, "DEBUG: Start/End empty page: %d %d\n", 1, n);
    fprintf(stderr, "DEBUG: duplex: %d, front_cover: %d, back_cover: %d\n", is_duplex, is_front_cover,
            is_back_cover);
    fprintf(stderr, "DEBUG: Front/Back cover: %d %d %d %d\n", fo, fi, bi, bo);

    int count = rest - bi - bo;
    std::string blank_last = blank_like(pdf_attr, n - 1);
    std::string blank_first = blank_like(pdf_attr, 0);
    // Blanks for the content are sized like the first content page.
    std::string blank_content = count > 0 ? blank_like(pdf_attr, fo + fi) : "";

    std::string front = fo + fi > 0 ? piece(input, 1, fo + fi) : "";
    std::string back = bi + bo > 0 ? piece(input, n - bi - bo + 1, n) : "";
    std::string content;
    if (count > 0)
        content = fo + fi + bi + bo > 0 ? piece(input, fo + fi + 1, n - bi - bo) : input;

    PathList list;
    if (is_front_cover) {
        // A cover side without an input page gets a blank; in duplex the missing inside also gets
        // one, so the content starts on a new sheet.
        if (!fo)
            list.push_back(blank_first);
        if (fo + fi > 0)
            list.push_back(front);
        if (!fi && is_duplex)
            list.push_back(blank_first);
    }
    if (count > 0) {
        if (is_duplex)
            append_duplex_content(list, content, blank_content, count);
        else
            list.push_back(content);
    }
    if (is_back_cover) {
        if (!bi)
            list.push_back(blank_last);
        if (bi + bo > 0)
            list.push_back(back);
        if (!bo && is_duplex)
            list.push_back(blank_last);
    }
    log_list(list);
    // With one entry or none there is nothing to merge, for example a single page used as a
    // non-duplex front cover.
    if (list.size() <= 1)
        return nullptr;
    return merge_into(result, list) ? result : nullptr;
}

// With all four sides set, the input only needs padding to a multiple of four pages, and an input
// already at one gives null. Otherwise five slots are filled in print order: front outside, front
// inside, inner pages padded to a multiple of four, back inside, back outside. A side with no
// input page gets a blank.
char *get_booklet_cover_pdf(const pdf_attributes *pdf_attr, bool is_front_in, bool is_front_out,
                            bool is_back_in, bool is_back_out)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!is_legal_pdf_attributes(pdf_attr))
        return nullptr;
    const char *input = pdf_attr->input_filename;
    int n = pdf_attr->num_pages;
    fprintf(stderr, "DEBUG: Start/End empty page: %d %d\n", 1, n);
    fprintf(stderr, "DEBUG: Front/Back cover: %d %d %d %d\n", is_front_in, is_front_out, is_back_in,
            is_back_out);

    PathList list;
    if (is_front_in && is_front_out && is_back_in && is_back_out) {
        if (n % 4 == 0)
            return nullptr;
        // Example: six pages need 4 - 6 % 4 = 2 fillers, placed before pages 5-6 so the last two
        // stay the back cover; inputs of up to four pages get the fillers at the end.
        int fillers = 4 - n % 4;
        if (n > 4) {
            std::string blank_last = blank_like(pdf_attr, n - 1);
            list.push_back(piece(input, 1, n - 2));
            list.insert(list.end(), static_cast<size_t>(fillers), blank_last);
            list.push_back(piece(input, n - 1, n));
        } else {
            list.push_back(input);
            list.insert(list.end(), static_cast<size_t>(fillers), blank_like(pdf_attr, 0));
        }
    } else {
        std::string blank_last = blank_like(pdf_attr, n - 1);
        std::string blank_first = blank_like(pdf_attr, 0);
        std::string blank_third = n > 2 ? blank_like(pdf_attr, n - 3) : "";

        /* Slots: front outside, front inside, inner pages (input pages
         * inner_first.. inner_first + inner - 1), back inside, back outside. */
        std::string front_out, front_in, back_in, back_out;
        int inner_first = 1, inner = n;
        if (is_front_out && !is_front_in) {
            front_out = piece(input, 1, 1);
            fprintf(stderr, "DEBUG: split page file: %s.\n", front_out.c_str());
            front_in = blank_first;
            inner_first = 2;
            inner = n - 1;
        } else if (is_front_out && is_front_in) {
            front_out = piece(input, 1, 1);
            // With a single page the front inside is blank and no inner page remains.
            front_in = n < 2 ? blank_first : piece(input, 2, 2);
            inner_first = 3;
            inner = n < 2 ? 0 : n - 2;
        } else if (is_front_in) {
            front_out = blank_first;
            front_in = piece(input, 1, 1);
            inner_first = 2;
            inner = n - 1;
        } else {
            front_out = front_in = blank_first;
        }

        /* Back sides come from the end of the inner pages. */
        auto inner_page = [&](int k) { return piece(input, inner_first + k - 1, inner_first + k - 1); };
        if (is_back_in && is_back_out) {
            if (inner > 1) {
                // The last inner page becomes the back outside and the one before it the back
                // inside, and both leave the inner count.
                back_out = inner_page(inner);
                back_in = inner_page(inner - 1);
                inner -= 2;
            } else if (inner == 1) {
                back_out = inner_page(1);
                back_in = blank_last;
                inner = 0;
            } else {
                back_in = back_out = blank_last;
                inner = 0;
            }
        } else if (is_back_out) {
            if (inner > 0)
                back_out = inner_page(inner--);
            else
                back_out = blank_last;
            back_in = blank_last;
        } else if (is_back_in) {
            if (inner > 0)
                back_in = inner_page(inner--);
            else
                back_in = blank_last;
            back_out = blank_last;
        } else {
            back_in = back_out = blank_last;
        }

        list.push_back(front_out);
        list.push_back(front_in);
        if (inner > 0) {
            // With no page taken from either end, the input is used as it is, without a split.
            bool whole = inner_first == 1 && inner == n;
            list.push_back(whole ? std::string(input) : piece(input, inner_first, inner_first + inner - 1));
            // Example: five inner pages get 4 - 5 % 4 = 3 blanks, sized like the third page from
            // the end, or like the last page when the input has fewer than three.
            if (inner % 4) {
                fprintf(stderr, "DEBUG: Remain page:%d\n", inner);
                list.insert(list.end(), static_cast<size_t>(4 - inner % 4), n < 3 ? blank_last : blank_third);
            }
        }
        list.push_back(back_in);
        list.push_back(back_out);
    }

    log_list(list);
    std::string names;
    for (const std::string &path : list)
        names += path + " ";
    fprintf(stderr, "DEBUG: debug cover files %s\n", names.c_str());
    return merge_into(result, list) ? result : nullptr;
}

// Accepts levels 1 to VELORA_POSTER_MAX_LEVEL; scratch is one record reused to read each enlarged
// run.
char *get_poster_pdf(const pdf_attributes *pdf_attr, int level)
{
    static char result[VELORA_PDF_PATH_SIZE];
    if (!is_legal_pdf_attributes(pdf_attr) || level <= 0)
        return nullptr;
    if (level > VELORA_POSTER_MAX_LEVEL) {
        fprintf(stderr, "ERROR: Poster level %d is out of range (1-%d).\n", level, VELORA_POSTER_MAX_LEVEL);
        return nullptr;
    }
    pdf_attributes *scratch = init_pdf_attr(g_pdfscale_path, g_gs_path);
    if (!scratch) {
        fprintf(stderr, "DEBUG: Unable to request memory with error code %d.\n", errno);
        return nullptr;
    }

    /* Pages of one size are enlarged together (one Ghostscript run per run
     * of equally sized pages), then every enlarged page is cut into its
     * tiles in one pass over the run. */
    const int n = pdf_attr->num_pages;
    PathList posters;
    bool ok = true;
    // A run ends at the first page whose width or height differs exactly, so, unlike same_size, a
    // turned page starts a new run.
    for (int first = 0, last; ok && first < n; first = last + 1) {
        const page_attributes *page = pdf_attr->page_attr_list[first];
        for (last = first; last + 1 < n && pdf_attr->page_attr_list[last + 1]->width == page->width &&
                           pdf_attr->page_attr_list[last + 1]->height == page->height;)
            ++last;
        float w = static_cast<float>(page->width), h = static_cast<float>(page->height);
        fprintf(stderr, "DEBUG: width: %f\nDEBUG: height: %f\n", static_cast<double>(w), static_cast<double>(h));

        // A split run is discarded once resized; the input file itself is never discarded.
        std::string run = first == 0 && last == n - 1 ? std::string(pdf_attr->input_filename)
                                                      : piece(pdf_attr->input_filename, first + 1, last + 1);
        const char *resized_path = run.empty() ? nullptr
                                               : get_resize_pdf(run.c_str(), level * page->width, level * page->height);
        if (run != pdf_attr->input_filename)
            discard(run);
        if (!resized_path) {
            ok = false;
            break;
        }
        // Copied at once, since get_resize_pdf returns its static buffer, which its next call
        // overwrites. If the scratch read fails, w and h keep the input's orientation.
        std::string resized = resized_path;
        /* The scaling turns a page that fits better the other way round. */
        if (read_pdf_attr(scratch, resized.c_str()) > 0 &&
            scratch->page_attr_list[0]->orientation != page->orientation)
            std::swap(w, h);

        /* A cancelled job cuts no more tiles. */
        char tiles[VELORA_PDF_PATH_SIZE];
        // Cancellation is checked once per run, before its tiles are cut.
        if (velora_tools_cancelled() || !velora_new_temp(tiles, sizeof tiles, "DEBUG: Unable to create tmpfile.\n")) {
            ok = false;
        } else if (VELORA_PosterTiles(resized.c_str(), level, w, h, tiles) != 1 || !velora_has_content(tiles)) {
            fputs("DEBUG: Output crop pdf file is incorrect.\n", stderr);
            unlink(tiles);
            ok = false;
        } else {
            fprintf(stderr, "DEBUG: crop pdf: %s\n", tiles);
            posters.push_back(tiles);
        }
        // The enlarged run is removed on every branch, failures included.
        discard(resized);
    }
    // The merge runs only when each run gave tiles; the tile files are removed after it either
    // way.
    ok = ok && merge_into(result, posters);
    for (const std::string &path : posters)
        discard(path);
    release_pdf_attr(scratch);
    if (!ok)
        return nullptr;

    /* Each tile's crop box becomes its page. */
    use_cropbox_pdf(result);
    // The result of use_cropbox_pdf is not checked: when it fails, result still names the merged
    // file without the crop.
    fprintf(stderr, "DEBUG: Poster pdf: %s.\n", result);
    return result;
}
