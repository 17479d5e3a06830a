/*
 * Turns print settings into the encoder's device record. setup_job_info fills the job-wide fields
 * once, and setup_page_info then sets each page's size, orientation, paper name and tray. Tray
 * names come from one of the encoder's source tables, picked by the record's family flags, so
 * those flags must be set before any tray is looked up. Paper names are checked by comparing the
 * page, turned portrait and scaled to 600 dpi, against the encoder's paper table.
 */
#include "job_setup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// Indexed by paper-size code; the assert below keeps one name for each code below SIZE_CUSTOM, so
// velora_paper_choice can index this array directly.
const char *const kPaperChoices[] = {
    "Letter", "Legal", "Oficio", "A3", "A4", "A5", "A6", "SRA3", "Env9", "Env10",
    "EnvC5", "EnvDL", "Big8K", "16K", "Big16K", "32K", "Big32K", "ISOB5", "Folio",
    "FanFoldGermanLegal", "Executive", "A3Wide", "B4", "B5", "B6", "JISB6", "Ledger",
    "Statement", "Invoice", "Postcard", "EnvMonarch", "EnvC6", "ZL", "DoublePostcardRotated",
    "Yougata4", "Younaga3", "Nagagata3", "Yougata2", "8K",
};
static_assert(sizeof kPaperChoices / sizeof kPaperChoices[0] == SIZE_CUSTOM,
              "one choice per paper-size code");

// Allowed difference in each dimension; e.g. a 5140 x 6560 page matches a 5100 x 6600 row.
constexpr int kPaperTolerance = 50; // pixels at 600 dpi, as the encoder's own recognition

template <size_t N> void set_text(char (&field)[N], const char *text)
{
    // snprintf cuts the text to N-1 bytes and always ends the field; a null text leaves it empty.
    snprintf(field, N, "%s", text ? text : "");
}

const PCLTBL *source_table(const encoder_calls *enc, const _tag_PDEVDATA *dev)
{
    // The Elki flag wins over hesta when both are set.
    if (dev->isElki)
        return enc->mapSourceId_Elki;
    return dev->ishesta ? enc->mapSourceId_hesta : enc->mapSourceId;
}

// The encoder names trays; the settings carry the device's media position.
// The first tray name the encoder sends with that number stands for it.
void set_source(const encoder_calls *enc, const _tag_PDEVDATA *dev, int position,
                char (&field)[32])
{
    // The table ends at a row with a null lpID; with duplicate numbers the earliest row wins, and
    // an unknown position gives "Default".
    for (const PCLTBL *row = source_table(enc, dev); row->lpID; ++row) {
        if (row->nPclId == position) {
            set_text(field, row->lpID);
            return;
        }
    }
    set_text(field, "Default");
}

const char *media_or_plain(const char *media)
{
    // Null and empty media both read as "Plain", so the first/last sheet comparisons below treat
    // them as equal.
    return media && media[0] ? media : "Plain";
}

// Size in pixels at 600 dpi, portrait, for comparing with the paper table.
void portrait_600(int width, int height, int xres, int yres, int *w600, int *h600)
{
    // E.g. 10200 x 13200 at 1200 dpi gives 5100 x 6600; a landscape page is swapped so the shorter
    // side is w600. long keeps width * 600 from overflowing int.
    long w = static_cast<long>(width) * 600 / xres, h = static_cast<long>(height) * 600 / yres;
    *w600 = static_cast<int>(w < h ? w : h);
    *h600 = static_cast<int>(w < h ? h : w);
}

bool paper_fits(const encoder_calls *enc, const char *choice, int w600, int h600)
{
    // Both the name and the size must match; the table ends at a null lpString.
    for (const PAPERSIZE *row = enc->mapPaperSize; row->lpString; ++row) {
        if (strcmp(row->lpString, choice) == 0 && abs(row->nWidth - w600) <= kPaperTolerance &&
            abs(row->nHeight - h600) <= kPaperTolerance)
            return true;
    }
    return false;
}

} // namespace

const char *velora_paper_choice(int code)
{
    // Negative codes and SIZE_CUSTOM or above give null, which set_text writes as an empty field.
    return code >= 0 && code < SIZE_CUSTOM ? kPaperChoices[code] : nullptr;
}

bool print_in_colour(const Velora_PrintSetting *s)
{
    return s->color == MODE_COLOR || s->color == MODE_REDBLACK;
}

void setup_job_info(const Velora_PrintSetting *s, const encoder_calls *enc, int pages,
                    const char *doc_name, LPDEVDATA dev)
{
    TJobInfo *job = &dev->jobinfo;
    // These flags come first: set_source reads isElki and ishesta.
    dev->isMirraPrinter = s->sparam.is_mirra;
    dev->isNORVAPrinter = s->sparam.is_norva;
    dev->isGaru = s->sparam.is_pesko;
    dev->ishesta = s->sparam.is_hesta;
    dev->isElki = s->is_elki;
    dev->toalpages = pages;
    dev->isNeedXor = s->xor_value != 0;

    job->xres = s->xres;
    job->yres = s->yres;
    job->jobId = s->job_id;
    set_text(job->papersize, velora_paper_choice(s->papersize));
    set_text(job->papertype, media_or_plain(s->papertype));
    set_source(enc, dev, s->papersource, job->source);

    // The first sheet (cover or first page) and the last (back cover) may
    // each come from their own tray and media.
    bool first_differs = s->first_papersource != s->papersource ||
                         strcmp(media_or_plain(s->first_papertype), job->papertype) != 0;
    bool last_differs = s->last_papersource != s->papersource ||
                        strcmp(media_or_plain(s->last_papertype), job->papertype) != 0;
    // A first sheet that differs in tray or media turns on cover printing.
    job->coverprint = first_differs ? 1 : 0;
    job->bookletreverse = 0;
    set_text(job->firsttype, first_differs ? media_or_plain(s->first_papertype) : job->papertype);
    if (first_differs)
        set_source(enc, dev, s->first_papersource, job->firstsource);
    else
        set_text(job->firstsource, job->source);
    // The back cover's settings live in the record itself, not in jobinfo.
    dev->backcoverprint = last_differs;
    set_text(dev->lasttype, last_differs ? media_or_plain(s->last_papertype) : job->papertype);
    if (last_differs)
        set_source(enc, dev, s->last_papersource, dev->lastsource);
    else
        set_text(dev->lastsource, job->source);

    // Clamped to fit the unsigned char field: 0 becomes 1, 300 becomes 255.
    size_t copies = s->copies < 1 ? 1 : (s->copies > 255 ? 255 : s->copies);
    job->copies = static_cast<unsigned char>(copies);
    // Collation applies only from 2 copies on.
    job->collate = s->collate == MODE_COLLATE && copies >= 2 ? 1 : 0;
    switch (s->color) {
    case MODE_GRAY:
    case MODE_BW:
        job->color = 2;
        break;
    case MODE_REDBLACK:
        // Two-colour kinds 1-4 select the encoder's conversions 3-6.
        job->color = s->redblack_type >= 1 && s->redblack_type <= 4
                         ? static_cast<unsigned char>(s->redblack_type + 2)
                         : 0;
        break;
    default:
        job->color = 0; // RGB
    }
    // Any other duplex value becomes 0.
    job->duplex = s->duplex == MODE_DUPLEX_SHORT_EDGE || s->duplex == MODE_DUPLEX_LONG_EDGE
                      ? static_cast<unsigned char>(s->duplex)
                      : 0;
    job->rotate = s->orientation == 2 ? 1 : 0;
    // Clamped to 0..2: -1 gives 0, 5 gives 2.
    job->feedorient = static_cast<unsigned char>(
        s->feed_orientation <= 0 ? 0 : (s->feed_orientation >= 2 ? 2 : 1));
    set_text(job->filename, doc_name);
    set_text(job->username, s->username);
    // The last byte is left out of gethostname so that, in a record zeroed by the caller, a
    // cut-short name still ends.
    if (s->hostname[0])
        set_text(job->hostname, s->hostname);
    else if (gethostname(job->hostname, sizeof job->hostname - 1) != 0)
        job->hostname[0] = '\0';
}

void setup_page_info(const Velora_PrintSetting *s, const encoder_calls *enc, int page_index,
                     int width, int height, LPDEVDATA dev)
{
    TJobInfo *job = &dev->jobinfo;
    job->width = width;
    job->height = height;
    job->orient = width > height ? 1 : 0;

    // The paper asked for when the page has its size, else the page's own
    // paper ("Custom" when it is none of the known ones).
    int w600 = 0, h600 = 0;
    portrait_600(width, height, s->xres, s->yres, &w600, &h600);
    const char *asked = velora_paper_choice(s->papersize);
    // The requested paper is kept only when the table's size for it is within tolerance of this
    // page. Otherwise the field is preset to "Custom" before the encoder's lookup by size.
    if (asked && paper_fits(enc, asked, w600, h600)) {
        set_text(job->papersize, asked);
    } else {
        set_text(job->papersize, "Custom");
        enc->GetPaperSize(enc->mapPaperSize, w600, h600, job->papersize, 1);
    }

    // Manual duplex: the backs, printed after the fronts, come from their tray.
    bool back = s->manualDuplexPageNum > 0 &&
                static_cast<size_t>(page_index) >= s->manualDuplexPageNum;
    // With manual duplex, pages from index manualDuplexPageNum on take the back tray; 0 turns this
    // off.
    set_source(enc, dev, back ? s->back_papersource : s->papersource, job->source);
}
