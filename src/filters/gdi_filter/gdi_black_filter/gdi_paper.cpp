/* Page-size utilities of gdifilter: table look-up, fitting oversized pages,
 * custom sizes and margins from the option string, the system's id. */
#include "gdi_paper.h"

#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

/* Largest page side accepted from the option string, in points (200 inches). */
const long kMaxPagePoints = 14400;

/* Reads a decimal number at `p`; false when there is none or it is out of
 * [min, kMaxPagePoints]. `end` receives the first byte after it. */
bool read_points(const char *p, long min, long *value, const char **end)
{
    // Only a digit or sign may start the number, so leading blanks, which strtol would skip, are
    // refused. "-3" parses but then fails the minimum.
    if (!isdigit(static_cast<unsigned char>(*p)) && *p != '-' && *p != '+')
        return false;
    char *e = nullptr;
    errno = 0;
    long v = strtol(p, &e, 10);
    // e == p catches a lone "+" or "-".
    if (e == p || errno == ERANGE || v < min || v > kMaxPagePoints)
        return false;
    *value = v;
    if (end)
        *end = e;
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

} // namespace

// The table ends at the row whose cupsPaperW is -1. Width and height must match exactly, so
// 842x595 does not find a 595x842 row. The third argument is ignored.
extern "C" int GetPaperArrayIndex(const GDI_PAGE_SIZE *cupsPaperSize,
                                  const PAPER_SIZE_INFO *paperTypeArray, int)
{
    if (!cupsPaperSize || !paperTypeArray)
        return -1;
    for (int i = 0; paperTypeArray[i].cupsPaperW != -1; i++)
        if (paperTypeArray[i].cupsPaperW == cupsPaperSize->width &&
            paperTypeArray[i].cupsPaperH == cupsPaperSize->height)
            return i;
    return -1;
}

extern "C" int isCutThePaper(GDI_PAGE_SIZE *pageSize, const PAPER_SIZE_INFO *paperSizeArray,
                             int num_option, cups_option_t *options, ppd_file_t *ppd)
{
    ppd_size_t minimum, maximum;
    // Returns 0 and leaves the size alone without a page, a ppd, or PPD size limits.
    if (!pageSize || !ppd || !ppdPageSizeLimits(ppd, &minimum, &maximum))
        return 0;
    if (pageSize->width <= maximum.width && pageSize->height <= maximum.length)
        return 0;
    // An oversized page first takes the table size of the job's PageSize name (case-sensitive), as
    // is, without checking it against the maximum.
    const char *name = cupsGetOption("PageSize", num_option, options);
    if (name && paperSizeArray) {
        for (int i = 0; paperSizeArray[i].cupsPaperW != -1; i++) {
            if (strcmp(paperSizeArray[i].strPageSize, name) == 0) {
                pageSize->width = paperSizeArray[i].cupsPaperW;
                pageSize->height = paperSizeArray[i].cupsPaperH;
                return 1;
            }
        }
    }
    // Otherwise each side is clamped on its own, so the aspect is not kept: 1000x2000 with a
    // 612x1008 maximum becomes 612x1008.
    if (pageSize->width > maximum.width)
        pageSize->width = static_cast<int>(maximum.width);
    if (pageSize->height > maximum.length)
        pageSize->height = static_cast<int>(maximum.length);
    return 1;
}

extern "C" void GetPageMargins(const char *parameter, int *pagetop, int *pagebottom,
                               int *pageright, int *pageleft)
{
    const char *names[4] = {"page-top", "page-bottom", "page-right", "page-left"};
    int *values[4] = {pagetop, pagebottom, pageright, pageleft};
    // Each output is zeroed first, and only the first case-insensitive occurrence of its name is
    // read. "page-top=12.5" stays 0 because '.' is neither an end nor a blank.
    for (int i = 0; i < 4; i++) {
        if (!values[i])
            continue;
        *values[i] = 0;
        const char *p = parameter ? strcasestr(parameter, names[i]) : nullptr;
        if (!p)
            continue;
        p = strchr(p, '=');
        long v;
        const char *end;
        /* The value runs to the next blank or to the end of the string. */
        if (p && read_points(p + 1, 0, &v, &end) && (*end == '\0' || is_blank(*end)))
            *values[i] = static_cast<int>(v);
    }
}

extern "C" int GetCustomSize(const char *parameter, int *width, int *height, int isastra)
{
    // The defaults are used whenever no valid custom size is found.
    int w = 595, h = 842, found = 0;
    const char *p = parameter ? strstr(parameter, "PageSize=Custom.") : nullptr;
    if (p) {
        p += strlen("PageSize=Custom.");
        long cw, ch;
        const char *end;
        // "PageSize=Custom.300x400mm" gives 300 by 400: the unit letters are skipped, not
        // converted. A trailing "," makes the whole size invalid.
        if (read_points(p, 1, &cw, &end) && *end == 'x' && read_points(end + 1, 1, &ch, &end)) {
            /* A unit word may follow the height; the option ends at a blank. */
            while (*end && !is_blank(*end) && isalpha(static_cast<unsigned char>(*end)))
                end++;
            if (*end == '\0' || is_blank(*end)) {
                w = static_cast<int>(cw);
                h = static_cast<int>(ch);
                found = 1;
            }
        }
    }
    // Margins are added only when both sums stay within 14400 pt. found takes isastra's value, so
    // the return may be any nonzero number.
    if (found && isastra) {
        int top, bottom, right, left;
        GetPageMargins(parameter, &top, &bottom, &right, &left);
        if (w + right + left <= kMaxPagePoints && h + top + bottom <= kMaxPagePoints) {
            w += right + left;
            h += top + bottom;
        }
        found = isastra;
    }
    if (width)
        *width = found ? w : 595;
    if (height)
        *height = found ? h : 842;
    return found;
}

// os_info must hold 64 bytes. It stays empty when the file cannot be opened.
extern "C" void get_os_info_file(const char *path, char *os_info)
{
    if (!os_info)
        return;
    os_info[0] = '\0';
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f)
        return;
    char id[64] = "", version[64] = "", line[128];
    while (fgets(line, sizeof line, f)) {
        char *target = nullptr;
        const char *value = nullptr;
        if (strncmp(line, "ID=", 3) == 0) {
            target = id;
            value = line + 3;
        } else if (strncmp(line, "VERSION_ID=", 11) == 0) {
            target = version;
            value = line + 11;
        }
        if (!target)
            continue;
        size_t n = 0;
        // Quotes are dropped wherever they occur and a value keeps at most 63 bytes. A later ID or
        // VERSION_ID line overwrites an earlier one.
        for (const char *c = value; *c && *c != '\n' && n + 1 < sizeof id; c++)
            if (*c != '"' && *c != '\'')
                target[n++] = *c;
        target[n] = '\0';
    }
    fclose(f);
    // For example, ID=abc with VERSION_ID="1.0" gives "abc_1.0". A missing field leaves its side
    // empty, as in "abc_".
    snprintf(os_info, 64, "%s_%s", id, version);
}

extern "C" void get_os_info(char *os_info) { get_os_info_file("/etc/os-release", os_info); }

extern "C" int Qvkilda_AddictionalPaperSize(int paperSize)
{
    static const int remap[][2] = {{1, 36},  {2, 60},  {5, 55},  {14, 70}, {15, 72},
                                   {20, 61}, {21, 57}, {24, 69}, {29, 71}};
    // A code not listed on the left is returned unchanged.
    for (const auto &r : remap)
        if (r[0] == paperSize)
            return r[1];
    return paperSize;
}

extern "C" void SwapUSHORT(unsigned short *a, unsigned short *b)
{
    unsigned short t = *a;
    *a = *b;
    *b = t;
}

extern "C" void SwapUINT(unsigned int *a, unsigned int *b)
{
    unsigned int t = *a;
    *a = *b;
    *b = t;
}
