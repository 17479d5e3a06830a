// The printer record of a filter process and the product table look-ups.
#include "velora_printer.h"

#include "velora_common.h"
#include "velora_printer_internal.h"
#include "series_rules.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Texts longer than their field are cut (as every record of the filters
// does), and the cut is logged so that it never goes unnoticed.
void copy_field(char *field, size_t size, const char *text, const char *what)
{
    // A false result from kest_copy_text is treated as a cut. The log reports size - 1 because one
    // byte of the field holds the terminating null, so a cut job id reports 31.
    if (!kest_copy_text(field, size, text))
        fprintf(stderr, "DEBUG: The %s is longer than %zu bytes and was cut.\n", what, size - 1);
}

// A row matches when each of its non-empty pieces occurs anywhere in the id as a plain substring,
// in any order. Empty pieces, such as a blank comment, match anything. Since pieces end in a
// semicolon, "MDL:LR2600;" does not match an id holding "MDL:LR2600 Plus;".
bool row_matches_device_id(const velora_product_properties &row, const char *device_id)
{
    const char *pieces[] = {row.device_id_mfg, row.device_id_mdl, row.device_id_cls,
                            row.device_id_des, row.device_id_cid, row.device_id_comment};
    for (const char *piece : pieces)
        if (piece[0] && !strstr(device_id, piece))
            return false;
    return true;
}

}  // namespace

int get_support_printers_num(void)
{
    return VELORA_SUPPORT_PRINTERS_NUM;
}

// A null id is rejected. An empty id skips the search and ends in the "no support printer" log.
// Rows are tried in table order, and the first match is returned as a pointer into the static
// table.
const velora_product_properties *query_velora_product_properties_by_1284(const char *device_id)
{
    if (!device_id) {
        fprintf(stderr, "DEBUG: Intput param is incorrect.\n");
        return nullptr;
    }
    char safe[512];
    fprintf(stderr, "DEBUG: Query device id: %s.\n", kest_log_safe(device_id, safe, sizeof safe));
    if (device_id[0]) {
        for (const velora_product_properties &row : g_support_printers)
            if (row_matches_device_id(row, device_id))
                return &row;
    }
    fprintf(stderr, "DEBUG: There is no support printer.\n");
    return nullptr;
}

// The comparison is whole-text and case-insensitive. A nick shared by two rows yields the first
// one, so "Kest LF5100 Series" returns the row with capability value 0x0D rather than 0x08.
const velora_product_properties *query_velora_product_properties_by_shortnickname(const char *short_nick_name)
{
    if (!short_nick_name) {
        fprintf(stderr, "DEBUG: Intput param is incorrect.\n");
        return nullptr;
    }
    for (const velora_product_properties &row : g_support_printers)
        if (!strcasecmp(row.short_nick_name, short_nick_name))
            return &row;
    fprintf(stderr, "DEBUG: There is no support printer.\n");
    return nullptr;
}

const char *model_to_string(velora_model_series series)
{
    const velora_series_rules *rules = get_velora_series_rules(series);
    return rules ? rules->name : "Unknown series";
}

const char *project_to_string(velora_project project)
{
    switch (project) {
    case project_ambo: return "AMBO project";
    case project_bexa: return "BEXA project";
    case project_corr: return "corr project";
    case project_dalo: return "DALO project";
    case project_epsa: return "EPSA project";
    case project_fira: return "FIRA project";
    case project_gonn: return "GONN project";
    case project_pesko: return "PESKO project";
    case project_hesta: return "HESTA project";
    case project_jotta: return "JOTTA project";
    case project_ristu: return "RISTU project";
    case project_oem_tarn: return "OEM_TARN project";
    case project_oem_ulva: return "OEM_ULVA project";
    case project_oem_vessa: return "OEM_VESSA project";
    case project_oem_wyke: return "OEM_WYKE project";
    case project_oem_yorra: return "OEM_YORRA project";
    default: return "Unknown project";
    }
}

bool is_need_xor(uint8_t capabilities)
{
    return (capabilities & VELORA_CAP_XOR) != 0;
}

bool is_clear_data_on(uint8_t capabilities)
{
    return (capabilities & VELORA_CAP_CLEAR_DATA) != 0;
}

bool is_manual_duplex_model(uint8_t capabilities)
{
    return (capabilities & VELORA_CAP_MANUAL_DUPLEX) != 0;
}

// Only the low byte of xor_value is used, so 0x1A5 and 0xA5 both give mask 0xA5 and turn a byte
// 0x41 into 0xE4. A zero mask, null data or a length of zero or less leaves the buffer untouched.
// Applying the same value twice restores the data.
int xor_string(int xor_value, unsigned char *data, int length)
{
    unsigned char mask = (unsigned char)(xor_value & 0xff);
    if (mask && data)
        for (int i = 0; i < length; i++)
            data[i] ^= mask;
    return xor_value;
}

velora_printer *init_velora_printer(int argc, char *argv[], const char *short_nick_name)
{
    if (argc == 0 || !argv)
        return nullptr;
    // calloc zeroes every field, so the device URI stays an empty string when get_device_uri gives
    // nothing.
    velora_printer *printer = static_cast<velora_printer *>(calloc(1, sizeof(velora_printer)));
    if (!printer)
        return nullptr;
    printer->project = project_unknown;
    printer->model_series = model_unknown;
    copy_field(printer->printer_name, sizeof printer->printer_name, argv[0], "printer name");
    copy_field(printer->job_id, sizeof printer->job_id, argc > 1 ? argv[1] : "", "job id");

    const char *uri = get_device_uri();
    if (!uri || !*uri)
        fprintf(stderr, "ERROR: Unable to get device uri.\n");
    else
        copy_field(printer->device_uri, sizeof printer->device_uri, uri, "device uri");

    int len = (int)sizeof printer->device_id - 1;
    int side_channel = query_1284_device_id(printer->device_id, &len, false);

    const velora_product_properties *row;
    // A nonzero result from query_1284_device_id together with a non-empty short nick name
    // switches to the lookup by name. Otherwise the device id is used, and an empty id matches no
    // row.
    if (side_channel != 0 && short_nick_name && *short_nick_name)
        row = query_velora_product_properties_by_shortnickname(short_nick_name);
    else
        row = query_velora_product_properties_by_1284(printer->device_id);
    if (!row) {
        fprintf(stderr, "DEBUG: Unable to search for product attributes.\n");
        free(printer);
        return nullptr;
    }
    printer->project = row->project;
    printer->model_series = row->model_series;
    printer->internal_capabilities_enable = row->internal_capabilities_enable;
    const velora_series_rules *rules = get_velora_series_rules(row->model_series);
    // The flag needs both the row's manual duplex bit and the series rule, and a null rule gives
    // false. The GK300 row with value 0x70 has the bit, while the one with 0x30 does not.
    printer->is_kilda_manualduplex_model =
        is_manual_duplex_model(row->internal_capabilities_enable) && rules && rules->manual_duplex;
    fprintf(stderr, "DEBUG: Product project: %d (%s), model series: %d (%s).\n", (int)printer->project,
            project_to_string(printer->project), (int)printer->model_series, model_to_string(printer->model_series));
    // With a signed char, 0xA5 reads as -91, but xor_string keeps only the low byte, so the mask
    // stays 0xA5.
    printer->xor_value = is_need_xor(printer->internal_capabilities_enable) ? (char)0xA5 : 0;
    return printer;
}

void release_velora_printer(velora_printer *printer)
{
    free(printer);
}
