/* Translation of PPD choices into what the renderer needs: page sizes in
 * points, device media-type texts, media-position numbers of input slots and
 * render resolutions; the series' row (series_rules.h) picks its tables. */
#ifndef VELORA_PRINT_PCLXL_H
#define VELORA_PRINT_PCLXL_H

#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    char choice[32];
    int width;
    int height;
    int orientation;
} pagesize_attributes;

typedef struct {
    char choice[32];
    char mediatype_name[32];
} mediatype_attributes;

typedef struct {
    char choice[32];
    int media_position;
} inputslot_attributes;

typedef struct {
    char choice[32];
    int res_x;
    int res_y;
    int image_mode_res_x;
    int image_mode_res_y;
    int image_mode_bit;
} resolution_attributes;

const mediatype_attributes *get_velora_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_r_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_pesko_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_hesta_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_mirra_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_ivro_mediatype_attr(const char *choice);
const mediatype_attributes *get_velora_ossi_mediatype_attr(const char *choice);

const inputslot_attributes *get_velora_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_r_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_garu_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_hesta_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_mirra_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_ivro_inputslot_attr(const char *choice);
const inputslot_attributes *get_velora_ossi_inputslot_attr(const char *choice);

const resolution_attributes *get_velora_resolution_attr(const char *choice);
const resolution_attributes *get_velora_r_resolution_attr(const char *choice);
const resolution_attributes *get_velora_mirra_resolution_attr(const char *choice);
const resolution_attributes *get_velora_norva_resolution_attr(const char *choice);

const pagesize_attributes *get_velora_pagesize_attr(const char *choice);
const char *get_velora_pagesize_attr_by_attr(int width, int height, int orientation);
const pagesize_attributes *get_velora_pamphlet_pagesize_attr(const char *choice);

/* A whole table of one device family, as the model series' rows name them
 * (series_rules.h). */
typedef struct {
    const inputslot_attributes *rows;
    int count;
} inputslot_table;

typedef struct {
    const mediatype_attributes *rows;
    int count;
} mediatype_table;

typedef struct {
    const resolution_attributes *rows;
    int count;
} resolution_table;

extern const inputslot_table g_velora_inputslot_table, g_velora_r_inputslot_table,
    g_velora_garu_inputslot_table, g_velora_hesta_inputslot_table, g_velora_mirra_inputslot_table,
    g_velora_ivro_inputslot_table, g_velora_ossi_inputslot_table;
extern const mediatype_table g_velora_mediatype_table, g_velora_r_mediatype_table,
    g_velora_pesko_mediatype_table, g_velora_hesta_mediatype_table, g_velora_mirra_mediatype_table,
    g_velora_ivro_mediatype_table, g_velora_ossi_mediatype_table;
extern const resolution_table g_velora_resolution_table, g_velora_r_resolution_table,
    g_velora_mirra_resolution_table, g_velora_norva_resolution_table;

/* The tables picked by model series (null when the series has none). */
const inputslot_attributes *get_inputslot_attr(velora_model_series series, const char *choice);
const mediatype_attributes *get_mediatype_attr(velora_model_series series, const char *choice);
const resolution_attributes *get_resolution_attr(velora_model_series series, const char *choice);

/* Whole tables, for the PPD generator and the tests. Each returns the first
 * row and the row count through `count` (0 and null when the series has no
 * table). */
const pagesize_attributes *get_pagesize_table(int *count);
const inputslot_attributes *get_inputslot_table(velora_model_series series, int *count);
const mediatype_attributes *get_mediatype_table(velora_model_series series, int *count);
const resolution_attributes *get_resolution_table(velora_model_series series, int *count);

#ifdef __cplusplus
}
#endif

#endif
