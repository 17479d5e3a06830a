/* What each model offers, read from kest-scan --capabilities, so that the
 * scanner table stays in one place. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kest_backend.h"

/* The capability text is a few kilobytes; more means something is wrong. */
#define KEST_CAPS_MAX (1 << 20)

/* The position of each word is the mode index used for a source's dpis array, so a "resolutions"
   line whose mode is none of these three words fills nothing. */
static const char *const mode_words[KEST_MODES] = {"colour", "grey", "bw"};

/* Splits a line at tabs in place; the number of fields. */
static int split_tabs(char *line, char **fields, int max)
{
    /* At most max fields come out; once the last is taken, its own tab is cut and anything after
       it is dropped, so a line of eight tab-separated words gives 7, which matches no branch of
       parse_line. */
    int count = 0;
    while (count < max) {
        fields[count++] = line;
        char *tab = strchr(line, '\t');
        if (!tab)
            break;
        *tab = '\0';
        line = tab + 1;
    }
    return count;
}

static void copy_text(char *to, size_t size, const char *from)
{
    /* snprintf cuts an over-long field to size - 1 characters and always ends it with a
       terminator. */
    snprintf(to, size, "%s", from);
}

const kest_model *kest_caps_find(const kest_caps *caps, const char *name)
{
    /* Linear search where the first match wins, so after two "model" lines with one name, later
       lines for that name attach to the first. */
    for (int i = 0; i < caps->model_count; ++i) {
        if (strcmp(caps->models[i].name, name) == 0)
            return &caps->models[i];
    }
    return NULL;
}

static kest_source *find_source(kest_caps *caps, const char *model, const char *word)
{
    /* The const is cast away because kest_caps_find serves callers that hold a const table, while
       this caller holds a writable one. */
    kest_model *m = (kest_model *)kest_caps_find(caps, model);
    if (!m)
        return NULL;
    for (int i = 0; i < m->source_count; ++i) {
        if (strcmp(m->sources[i].word, word) == 0)
            return &m->sources[i];
    }
    return NULL;
}

static void parse_dpis(SANE_Word *list, char *text)
{
    /* Count in list[0], values from list[1] on. For "75,abc,600,9000" the result is {2, 75, 600}:
       atoi gives 0 for "abc" and 9000 is above 4800, so both are dropped. */
    list[0] = 0;
    for (char *save = NULL, *item = strtok_r(text, ",", &save); item && list[0] < KEST_MAX_DPIS;
         item = strtok_r(NULL, ",", &save)) {
        const int dpi = atoi(item);
        if (dpi > 0 && dpi <= 4800)
            list[++list[0]] = dpi;
    }
}

static void parse_line(kest_caps *caps, char *line)
{
    char *f[7];
    const int n = split_tabs(line, f, 7);
    /* Fields go by position: a model line is "model", name, an unused field, then flags, where any
       flag text holding "network" marks it. Models past KEST_MAX_MODELS are dropped without a
       message. */
    if (n == 4 && strcmp(f[0], "model") == 0 && caps->model_count < KEST_MAX_MODELS) {
        kest_model *m = &caps->models[caps->model_count++];
        memset(m, 0, sizeof(*m));
        copy_text(m->name, sizeof(m->name), f[1]);
        m->network = strstr(f[3], "network") != NULL;
    } else if (n == 3 && strcmp(f[0], "source") == 0) {
        /* A source line only counts after its model's line, and resolutions or areas only after
           their source's line; otherwise they are dropped. */
        kest_model *m = (kest_model *)kest_caps_find(caps, f[1]);
        if (m && m->source_count < KEST_MAX_SOURCES)
            copy_text(m->sources[m->source_count++].word, sizeof(m->sources[0].word), f[2]);
    } else if (n == 5 && strcmp(f[0], "resolutions") == 0) {
        kest_source *s = find_source(caps, f[1], f[2]);
        for (int mode = 0; s && mode < KEST_MODES; ++mode) {
            if (strcmp(f[3], mode_words[mode]) == 0)
                parse_dpis(s->dpis[mode], f[4]);
        }
    } else if (n == 6 && strcmp(f[0], "area") == 0) {
        kest_source *s = find_source(caps, f[1], f[2]);
        const int width = atoi(f[4]), height = atoi(f[5]);
        if (s && s->area_count < KEST_MAX_AREAS && width > 0 && height > 0 && width < 2000 && height < 2000) {
            kest_area *a = &s->areas[s->area_count++];
            copy_text(a->word, sizeof(a->word), f[3]);
            a->width_mm = width;
            a->height_mm = height;
        }
    } else if (n == 2 && strcmp(f[0], "attached") == 0 && caps->attached_count < KEST_MAX_MODELS) {
        copy_text(caps->attached[caps->attached_count++], KEST_NAME_LEN, f[1]);
    } else {
        /* Only the first field is logged, since split_tabs has already cut the line at its first
           tab. */
        kest_debug(3, "capabilities: line skipped: %s", f[0]);
    }
}

void kest_caps_parse(kest_caps *caps, const char *text)
{
    /* Zeroed first, so a failed strdup leaves an empty table and not stale models. */
    memset(caps, 0, sizeof(*caps));
    /* strtok_r and split_tabs write terminators into the text, so they work on a private copy. */
    char *copy = strdup(text);
    if (!copy)
        return;
    for (char *save = NULL, *line = strtok_r(copy, "\n", &save); line; line = strtok_r(NULL, "\n", &save))
        parse_line(caps, line);
    free(copy);
}

SANE_Status kest_caps_load(kest_caps *caps)
{
    /* Cleared before the child starts, so every failure path returns an empty table. */
    memset(caps, 0, sizeof(*caps));
    char *const argv[] = {(char *)kest_program(), (char *)"--capabilities", NULL};
    kest_child child;
    SANE_Status status = kest_child_start(&child, argv);
    if (status != SANE_STATUS_GOOD)
        return status;
    char *text = malloc(KEST_CAPS_MAX + 1);
    SANE_Int total = 0;
    /* Stops on end of stream or a read error (kest_child_read reports both as other than GOOD), or
       when the buffer is full. */
    while (text && total < KEST_CAPS_MAX) {
        SANE_Int got = 0;
        if (kest_child_read(&child, (SANE_Byte *)text + total, KEST_CAPS_MAX - total, &got) != SANE_STATUS_GOOD)
            break;
        total += got;
    }
    /* A text that fills the whole buffer is not one we understand. */
    if (!text || total >= KEST_CAPS_MAX) {
        /* A text that filled the buffer may go on, so the child is stopped, not waited for. */
        kest_child_stop(&child);
        free(text);
        kest_debug(1, "capabilities: no answer from %s", kest_program());
        return SANE_STATUS_IO_ERROR;
    }
    /* Parsed only when the child exited with a code that maps to GOOD; a partial text from a
       failed run is never used. */
    status = kest_child_finish(&child);
    /* Fits, since the buffer has one byte more than KEST_CAPS_MAX. */
    text[total] = '\0';
    if (status == SANE_STATUS_GOOD)
        kest_caps_parse(caps, text);
    else
        kest_debug(1, "capabilities: %s failed", kest_program());
    free(text);
    return status;
}
