/* The product table: one constant row per supported device (and per firmware
 * generation that behaves differently), searched in table order. The PPD
 * generator reads the same rows, so a row and its PPD cannot drift apart. */
#ifndef VELORA_PRINTER_INTERNAL_H
#define VELORA_PRINTER_INTERNAL_H

#include "velora_printer.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELORA_SUPPORT_PRINTERS_NUM 121

extern const velora_product_properties g_support_printers[VELORA_SUPPORT_PRINTERS_NUM];

/* Kind of two-colour (red-black) device: 0 to 3 for the known kinds, 4 for
 * any other device. Decided from an IEEE 1284 device id or, when that could
 * not be read, from the PPD short nickname (ignoring case). */
int velora_redblack_kind_by_device_id(const char *device_id);
int velora_redblack_kind_by_shortnickname(const char *short_nick_name);

#ifdef __cplusplus
}
#endif

#endif
