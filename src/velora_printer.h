/* Product identity: model series and project enumerations, the product table
 * row and the printer record of a filter process. */
#ifndef VELORA_PRINTER_H
#define VELORA_PRINTER_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The values are explicit. model_unknown comes after the last series and is what
   init_velora_printer stores before a product row is found. */
typedef enum {
    model_arvo = 0,
    model_brell = 1,
    model_cadi = 2,
    model_dunmo = 3,
    model_elki = 4,
    model_fenno = 5,
    model_garu = 6,
    model_hesta = 7,
    model_ivro = 8,
    model_jotta = 9,
    model_kilda = 10,
    model_lumo = 11,
    model_mirra = 12,
    model_norva = 13,
    model_ossi = 14,
    model_unknown = 15
} velora_model_series;

typedef enum {
    project_ambo = 0,
    project_bexa = 1,
    project_corr = 2,
    project_dalo = 3,
    project_epsa = 4,
    project_fira = 5,
    project_gonn = 6,
    project_pesko = 7,
    project_hesta = 8,
    project_jotta = 9,
    project_kilda = 10,
    project_ristu = 11,
    project_lumo = 12,
    project_oem_kest = 13,
    project_oem_tarn = 14,
    project_oem_ulva = 15,
    project_oem_vessa = 16,
    project_oem_wyke = 17,
    project_oem_yorra = 18,
    project_unknown = 19
} velora_project;

/* Kind of device; carried by each row for the product data, read by no filter. */
typedef enum { product_kind_printer = 0, product_kind_mfp = 1 } velora_product_kind;

/* Capability bits of a product row. */
#define VELORA_CAP_XOR 0x01
#define VELORA_CAP_FILTER_LOG 0x02
#define VELORA_CAP_CLEAR_DATA 0x10
#define VELORA_CAP_MANUAL_DUPLEX 0x40

/* One row of the product table. Each device_id_* piece must occur in the printer's IEEE 1284
   device id for the row to match, and an empty piece matches any id. */
typedef struct {
    char short_nick_name[512];
    char device_id_mfg[64];
    char device_id_mdl[64];
    char device_id_cls[64];
    char device_id_des[64];
    char device_id_cid[64];
    char device_id_comment[128];
    velora_project project;
    velora_model_series model_series;
    velora_product_kind product_kind;
    uint8_t internal_capabilities_enable;
} velora_product_properties;

/* Created by init_velora_printer and freed through release_velora_printer. Texts longer than a
   field are cut with a log. xor_value is 0, or 0xA5 when the XOR capability bit is set. */
typedef struct {
    char printer_name[512];
    char device_uri[512];
    char device_id[512];
    velora_project project;
    velora_model_series model_series;
    uint8_t internal_capabilities_enable;
    char xor_value;
    char job_id[32];
    bool is_kilda_manualduplex_model;
} velora_printer;

/* Returns null for an argc of 0, a null argv, a failed allocation, or when no product row matches. */
velora_printer *init_velora_printer(int argc, char *argv[], const char *short_nick_name);
void release_velora_printer(velora_printer *printer);

const velora_product_properties *query_velora_product_properties_by_1284(const char *device_id);
const velora_product_properties *query_velora_product_properties_by_shortnickname(const char *short_nick_name);
int get_support_printers_num(void);

const char *model_to_string(velora_model_series series);
const char *project_to_string(velora_project project);

bool is_need_xor(uint8_t capabilities);
bool is_clear_data_on(uint8_t capabilities);
bool is_manual_duplex_model(uint8_t capabilities);

/* Toggles length bytes of data with the low byte of xor_value and returns xor_value as given. */
int xor_string(int xor_value, unsigned char *data, int length);

#ifdef __cplusplus
}
#endif

#endif
