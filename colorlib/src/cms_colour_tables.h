/* Colour tables of jotta: a 17 x 17 x 17 grid of nodes of four bytes
 * (C, M, Y, K); node i stands for the input value 16 * i, node 16 for 255. */
#ifndef CMS_COLOUR_TABLES_H
#define CMS_COLOUR_TABLES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define CMS_GRID_NODES 17
#define CMS_COLOUR_TABLE_SIZE (CMS_GRID_NODES * CMS_GRID_NODES * CMS_GRID_NODES * 4)

/* Byte offset of channel c of node (r, g, b). */
#define CMS_NODE_OFFSET(r, g, b, c) ((((r) * CMS_GRID_NODES + (g)) * CMS_GRID_NODES + (b)) * 4 + (c))

extern uint8_t sRGBTable_Vivid_600_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_Vivid_1200_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_Vivid_2400_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_ScreenMatch_600_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_ScreenMatch_1200_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_ScreenMatch_2400_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_AdobeRGB_600_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_AdobeRGB_1200_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_AdobeRGB_2400_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_ImageRGB_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGBTable_ImageRGB_600_1bit_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGB2CyanTable_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGB2MagentaTable_jotta[CMS_COLOUR_TABLE_SIZE];
extern uint8_t sRGB2YellowTable_jotta[CMS_COLOUR_TABLE_SIZE];

#ifdef __cplusplus
}
#endif

#endif
