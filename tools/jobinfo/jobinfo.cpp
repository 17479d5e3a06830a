// kest-jobinfo <ppd> "<options>": shows which product the filters find for a
// queue's PPD and the job settings they resolve from a CUPS option string.
// Outside CUPS there is no IEEE 1284 side channel, so the product is found
// by the PPD's short nickname, as the filters do when the side channel fails.
#include "velora_option.h"
#include "velora_print_pclxl.h"
#include "velora_printer.h"

#include <cstdio>
#include <cstring>

namespace {

// Each field prints the name left-aligned in 30 columns after two spaces; flag prints yes or no.
void field(const char *name, const char *value) { printf("  %-30s %s\n", name, value); }
void field(const char *name, int value) { printf("  %-30s %d\n", name, value); }
void field(const char *name, double value) { printf("  %-30s %g\n", name, value); }
void flag(const char *name, bool value) { field(name, value ? "yes" : "no"); }

// p must not be null; nick may be null and then prints as an empty value.
void print_product(const velora_printer *p, const char *nick)
{
    printf("Product\n");
    field("short nickname", nick ? nick : "");
    field("model series", model_to_string(p->model_series));
    field("project", project_to_string(p->project));
    printf("  %-30s 0x%02X\n", "capabilities", p->internal_capabilities_enable);
    // The cast keeps the printed value to one byte, 00 to FF.
    printf("  %-30s 0x%02X\n", "xor value", (unsigned char)p->xor_value);
    flag("secure clearing", is_clear_data_on(p->internal_capabilities_enable));
    flag("kilda manual duplex model", p->is_kilda_manualduplex_model);
}

void print_translation(const velora_printer *p, const velora_option_setting &s)
{
    printf("Device translation\n");
    // Null when the page size is not in the table, for example a custom size.
    const pagesize_attributes *size = get_velora_pagesize_attr(s.pagesize);
    if (size)
        printf("  %-30s %s, %d x %d pt\n", "page size", size->choice, size->width, size->height);
    else
        field("page size", "(custom or not in the table)");
    // Media type, input slot and resolution are looked up for the product's model series, so the
    // same job setting can translate differently between products.
    const mediatype_attributes *media = get_mediatype_attr(p->model_series, s.mediatype);
    field("media type name", media ? media->mediatype_name : "(none)");
    const inputslot_attributes *slot = get_inputslot_attr(p->model_series, s.inputslot);
    // -1 stands for an input slot with no attributes.
    field("media position", slot ? slot->media_position : -1);
    const resolution_attributes *res = get_resolution_attr(p->model_series, s.resolution);
    if (res)
        printf("  %-30s %d x %d dpi (image mode %d x %d, bit %d)\n", "render resolution", res->res_x, res->res_y,
               res->image_mode_res_x, res->image_mode_res_y, res->image_mode_bit);
    else
        field("render resolution", "(none)");
}

void print_settings(const velora_option_setting &s)
{
    printf("Job settings\n");
    field("pagesize", s.pagesize);
    field("mediatype", s.mediatype);
    field("inputslot", s.inputslot);
    field("resolution", s.resolution);
    field("duplex_type", s.duplex_type);
    field("colormodel", s.colormodel);
    field("collate", s.collate);
    field("printmode", s.printmode);
    // gamma and scale_rate are cast to double to pick the %g overload.
    field("gamma", (double)s.gamma);
    field("feed_orientation", s.feed_orientation);
    flag("is_longedgefeed", s.is_longedgefeed);
    flag("is_nomarginprint", s.is_nomarginprint);
    field("seal_position_type", s.seal_position_type);
    flag("is_cover_print", s.is_cover_print);
    flag("is_back_cover_print", s.is_back_cover_print);
    printf("  %-30s %d %d %d %d\n", "coverprint (fi fo bi bo)", s.coverprint_front_in, s.coverprint_front_out,
           s.coverprint_back_in, s.coverprint_back_out);
    field("cover_inputslot", s.cover_inputslot);
    field("cover_mediatype", s.cover_mediatype);
    flag("is_first_print", s.is_first_print);
    flag("is_booklet", s.is_booklet);
    flag("is_make_additional_booklet", s.is_make_additional_booklet);
    flag("is_make_additional_reverse", s.is_make_additional_reverse);
    flag("is_origin_pagesize_booklet", s.is_origin_pagesize_booklet);
    field("booklet_bind_edge", s.booklet_bind_edge);
    field("booklet_outputpagesize", s.booklet_outputpagesize);
    flag("is_pin_print", s.is_pin_print);
    // The PIN itself is never printed; only asterisks show that one was set.
    field("pin_code", s.is_pin_print ? "****" : "");
    field("scale_rate", (double)s.scale_rate);
    field("poster_level", s.poster_level);
    flag("is_skip_blank_page", s.is_skip_blank_page);
    flag("is_outputpagesize", s.is_outputpagesize);
    flag("is_time_print", s.is_time_print);
    field("print_delay_min", s.print_delay_min);
    flag("is_hold_print", s.is_hold_print);
    field("fold_type", s.fold_type);
    field("staple_job_type", s.staple_job_type);
    field("hole_punch_type", s.hole_punch_type);
    field("sep_pages_type", s.sep_pages_type);
    field("binding_type", s.binding_type);
    field("paper_box", s.paper_box);
    flag("is_mixsize", s.is_mixsize);
    flag("is_support_longedgefeed", s.is_support_longedgefeed);
    flag("is_support_font_bold", s.is_support_font_bold);
    flag("is_support_paper_string_pcl", s.is_support_paper_string_pcl);
    flag("is_cups_manual_copies", s.is_cups_manual_copies);
}

}  // namespace

int main(int argc, char *argv[])
{
    const char *usage = "usage: kest-jobinfo PPD \"OPTIONS\"\n"
                        "Shows the product the filters find for a queue's PPD and the job settings\n"
                        "they resolve from a CUPS option string.\n";
    // Help is given only when it is the sole argument.
    if (argc == 2 && (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))) {
        fputs(usage, stdout);
        return 0;
    }
    if (argc != 3) {
        fputs(usage, stderr);
        // Usage errors exit with 2, a failure on the PPD, the product or the settings with 1.
        return 2;
    }
    velora_option *option = init_velora_option(argv[1], argv[2]);
    if (!option) {
        fprintf(stderr, "ERROR: Unable to open the PPD %s.\n", argv[1]);
        return 1;
    }
    const char *nick = get_ppd_short_nickname(option);
    // A filter-style argument vector: writable char arrays because the call takes char pointers,
    // the option string at index 5 as CUPS places it, 6 arguments before the terminating null, and
    // no file.
    char name[] = "kest-jobinfo", job[] = "0", user[] = "user", title[] = "title", copies[] = "1";
    char *filter_argv[] = {name, job, user, title, copies, argv[2], nullptr};
    // nick may be null when the PPD has no short nickname.
    velora_printer *printer = init_velora_printer(6, filter_argv, nick);
    if (!printer) {
        fprintf(stderr, "ERROR: No product of the table matches %s.\n", nick ? nick : "the PPD");
        // Only the option exists on this path, so only it is released.
        release_velora_option(option);
        return 1;
    }
    velora_option_setting setting;
    // The report is printed only when the settings resolve; on any status both objects are still
    // released below.
    int status = get_velora_option_setting(option, &setting);
    if (status == 0) {
        print_product(printer, nick);
        print_translation(printer, setting);
        print_settings(setting);
    }
    // Released in the reverse order of creation.
    release_velora_printer(printer);
    release_velora_option(option);
    return status == 0 ? 0 : 1;
}
