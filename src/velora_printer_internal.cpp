// The product table and the product data that goes with it.
#include "velora_printer_internal.h"

#include <cstring>
#include <strings.h>

// Every row gets "CLS:PRINTER;" as its class piece, so a device id lacking that text matches no
// row. The class sits between model and description, following the struct's field order. Pieces
// carry their own key and semicolon, so rows may use different keys: the LC rows use
// "MANUFACTURER:" and "MODEL:", and an LC id written with "MFG:" and "MDL:" matches none of them.
// The last argument is the capability byte; 0x13 sets XOR (0x01), filter log (0x02) and clear data
// (0x10).
#define VELORA_PRODUCT(nick, mfg, mdl, des, cid, comment, project, series, kind, caps) \
    {nick, mfg, mdl, "CLS:PRINTER;", des, cid, comment, project, series, kind, caps}

// Rows with a firmware comment piece stand before the general row of the same
// model, so that the first match in table order is the most specific one.
const velora_product_properties g_support_printers[VELORA_SUPPORT_PRINTERS_NUM] = {
    VELORA_PRODUCT("Kest AV1100 Series", "MFG:Kest;", "MDL:AV1100;", "DES:Kest AV1100;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest AV1200 Series", "MFG:Kest;", "MDL:AV1200;", "DES:Kest AV1200;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest AV1300 Series", "MFG:Kest;", "MDL:AV1300;", "DES:Kest AV1300;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest AV2100 Series", "MFG:Kest;", "MDL:AV2100;", "DES:Kest AV2100;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest AV2200 Series", "MFG:Kest;", "MDL:AV2200;", "DES:Kest AV2200;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest AV2300 Series", "MFG:Kest;", "MDL:AV2300;", "DES:Kest AV2300;", "CID:KestAV_PCLXL;", "", project_ambo, model_arvo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LX3100 Series", "MFG:Kest;", "MDL:LX3100;", "DES:Kest LX3100;", "CID:KestLX_PCLXL;", "COMMENT:FW-A2;", project_ambo, model_brell, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LX3100 Series", "MFG:Kest;", "MDL:LX3100;", "DES:Kest LX3100;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LX3110 Series", "MFG:Kest;", "MDL:LX3110;", "DES:Kest LX3110;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LX3120 Series", "MFG:Kest;", "MDL:LX3120;", "DES:Kest LX3120;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LX3200 Series", "MFG:Kest;", "MDL:LX3200;", "DES:Kest LX3200;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LX3210 Series", "MFG:Kest;", "MDL:LX3210;", "DES:Kest LX3210;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LX3300 Series", "MFG:Kest;", "MDL:LX3300;", "DES:Kest LX3300;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LX3310 Series", "MFG:Kest;", "MDL:LX3310;", "DES:Kest LX3310;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LX3400 Series", "MFG:Kest;", "MDL:LX3400;", "DES:Kest LX3400;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LX3410 Series", "MFG:Kest;", "MDL:LX3410;", "DES:Kest LX3410;", "CID:KestLX_PCLXL;", "", project_ambo, model_brell, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LX3500 Series", "MFG:Kest;", "MDL:LX3500;", "DES:Kest LX3500;", "CID:KestLX_PCLXL;", "", project_oem_kest, model_brell, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LX3510 Series", "MFG:Kest;", "MDL:LX3510;", "DES:Kest LX3510;", "CID:KestLX_PCLXL;", "", project_oem_kest, model_brell, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LX3600 Series", "MFG:Kest;", "MDL:LX3600;", "DES:Kest LX3600;", "CID:KestLX_PCLXL;", "", project_oem_kest, model_brell, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LX3610 Series", "MFG:Kest;", "MDL:LX3610;", "DES:Kest LX3610;", "CID:KestLX_PCLXL;", "", project_oem_kest, model_brell, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LC2100 Series", "MANUFACTURER:Kest;", "MODEL:LC2100;", "DES:Kest LC2100;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LC2110 Series", "MANUFACTURER:Kest;", "MODEL:LC2110;", "DES:Kest LC2110;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LC2200 Series", "MANUFACTURER:Kest;", "MODEL:LC2200;", "DES:Kest LC2200;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LC2210 Series", "MANUFACTURER:Kest;", "MODEL:LC2210;", "DES:Kest LC2210;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LC2300 Series", "MANUFACTURER:Kest;", "MODEL:LC2300;", "DES:Kest LC2300;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LC2310 Series", "MANUFACTURER:Kest;", "MODEL:LC2310;", "DES:Kest LC2310;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LC2400 Series", "MANUFACTURER:Kest;", "MODEL:LC2400;", "DES:Kest LC2400;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LC2410 Series", "MANUFACTURER:Kest;", "MODEL:LC2410;", "DES:Kest LC2410;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LC2500 Series", "MANUFACTURER:Kest;", "MODEL:LC2500;", "DES:Kest LC2500;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LC2510 Series", "MANUFACTURER:Kest;", "MODEL:LC2510;", "DES:Kest LC2510;", "CID:KestLC_PCLXL;", "", project_bexa, model_cadi, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LD1100 Series", "MFG:Kest;", "MDL:LD1100;", "DES:Kest LD1100;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LD1110 Series", "MFG:Kest;", "MDL:LD1110;", "DES:Kest LD1110;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LD1200 Series", "MFG:Kest;", "MDL:LD1200;", "DES:Kest LD1200;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LD1210 Series", "MFG:Kest;", "MDL:LD1210;", "DES:Kest LD1210;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LD1300 Series", "MFG:Kest;", "MDL:LD1300;", "DES:Kest LD1300;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LD1310 Series", "MFG:Kest;", "MDL:LD1310;", "DES:Kest LD1310;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LD1400 Series", "MFG:Kest;", "MDL:LD1400;", "DES:Kest LD1400;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LD1410 Series", "MFG:Kest;", "MDL:LD1410;", "DES:Kest LD1410;", "CID:KestLD_PCLXL;", "", project_corr, model_dunmo, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LR2100 Series", "MFG:Kest;", "MDL:LR2100;", "DES:Kest LR2100;", "CID:KestLR_PCLXL;", "COMMENT:RB1;", project_ristu, model_elki, product_kind_printer, 0x05),
    VELORA_PRODUCT("Kest LR2100 Series", "MFG:Kest;", "MDL:LR2100;", "DES:Kest LR2100;", "CID:KestLR_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x05),
    VELORA_PRODUCT("Kest LR2600 Series", "MFG:Kest;", "MDL:LR2600;", "DES:Kest LR2600;", "CID:KestLR_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x05),
    VELORA_PRODUCT("Kest LR2600 Plus Series", "MFG:Kest;", "MDL:LR2600 Plus;", "DES:Kest LR2600 Plus;", "CID:KestLR_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LR2800 Series", "MFG:Kest;", "MDL:LR2800;", "DES:Kest LR2800;", "CID:KestLR_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LR3300 Series", "MFG:Kest;", "MDL:LR3300;", "DES:Kest LR3300;", "CID:KestLR_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LE4100 Series", "MFG:Kest;", "MDL:LE4100;", "DES:Kest LE4100;", "CID:KestLE_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LE4200 Series", "MFG:Kest;", "MDL:LE4200;", "DES:Kest LE4200;", "CID:KestLE_PCLXL;", "", project_ristu, model_elki, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LE4300 Series", "MFG:Kest;", "MDL:LE4300;", "DES:Kest LE4300;", "CID:KestLE_PCLXL;", "", project_ristu, model_elki, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LE4400 Series", "MFG:Kest;", "MDL:LE4400;", "DES:Kest LE4400;", "CID:KestLE_PCLXL;", "", project_ristu, model_elki, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LF5100 Series", "MFG:Kest;", "MDL:LF5100;", "DES:Kest LF5100;", "CID:KestLF_PCLXL;", "COMMENT:FW-B1;", project_gonn, model_fenno, product_kind_printer, 0x0D),
    VELORA_PRODUCT("Kest LF5100 Series", "MFG:Kest;", "MDL:LF5100;", "DES:Kest LF5100;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_printer, 0x08),
    VELORA_PRODUCT("Kest LF5200 Series", "MFG:Kest;", "MDL:LF5200;", "DES:Kest LF5200;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_printer, 0x05),
    VELORA_PRODUCT("Kest LF5300 Series", "MFG:Kest;", "MDL:LF5300;", "DES:Kest LF5300;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_mfp, 0x05),
    VELORA_PRODUCT("Kest LF5400 Series", "MFG:Kest;", "MDL:LF5400;", "DES:Kest LF5400;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LF5500 Series", "MFG:Kest;", "MDL:LF5500;", "DES:Kest LF5500;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LF5600 Series", "MFG:Kest;", "MDL:LF5600;", "DES:Kest LF5600;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LF5700 Series", "MFG:Kest;", "MDL:LF5700;", "DES:Kest LF5700;", "CID:KestLF_PCLXL;", "", project_gonn, model_fenno, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LF6100 Series", "MFG:Kest;", "MDL:LF6100;", "DES:Kest LF6100;", "CID:KestLF_PCLXL;", "", project_ristu, model_fenno, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LF6200 Series", "MFG:Kest;", "MDL:LF6200;", "DES:Kest LF6200;", "CID:KestLF_PCLXL;", "", project_ristu, model_fenno, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LF6300 Series", "MFG:Kest;", "MDL:LF6300;", "DES:Kest LF6300;", "CID:KestLF_PCLXL;", "", project_ristu, model_fenno, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LF6400 Series", "MFG:Kest;", "MDL:LF6400;", "DES:Kest LF6400;", "CID:KestLF_PCLXL;", "", project_ristu, model_fenno, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LG7100 Series", "MFG:Kest;", "MDL:LG7100;", "DES:Kest LG7100;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x13),
    VELORA_PRODUCT("Kest LG7200 Series", "MFG:Kest;", "MDL:LG7200;", "DES:Kest LG7200;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x13),
    VELORA_PRODUCT("Kest LG7300 Series", "MFG:Kest;", "MDL:LG7300;", "DES:Kest LG7300;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x13),
    VELORA_PRODUCT("Kest LG7400 Series", "MFG:Kest;", "MDL:LG7400;", "DES:Kest LG7400;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x13),
    VELORA_PRODUCT("Kest LG7500 Series", "MFG:Kest;", "MDL:LG7500;", "DES:Kest LG7500;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LG7600 Series", "MFG:Kest;", "MDL:LG7600;", "DES:Kest LG7600;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LG7700 Series", "MFG:Kest;", "MDL:LG7700;", "DES:Kest LG7700;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LG7800 Series", "MFG:Kest;", "MDL:LG7800;", "DES:Kest LG7800;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LG7900 Series", "MFG:Kest;", "MDL:LG7900;", "DES:Kest LG7900;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LG8000 Series", "MFG:Kest;", "MDL:LG8000;", "DES:Kest LG8000;", "CID:KestLG_PCLXL;", "", project_pesko, model_garu, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LH1100 Series", "MFG:Kest;", "MDL:LH1100;", "DES:Kest LH1100;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_printer, 0x30),
    VELORA_PRODUCT("Kest LH1200 Series", "MFG:Kest;", "MDL:LH1200;", "DES:Kest LH1200;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_mfp, 0x30),
    VELORA_PRODUCT("Kest LH1300 Series", "MFG:Kest;", "MDL:LH1300;", "DES:Kest LH1300;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LH1400 Series", "MFG:Kest;", "MDL:LH1400;", "DES:Kest LH1400;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LH1500 Series", "MFG:Kest;", "MDL:LH1500;", "DES:Kest LH1500;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LH1600 Series", "MFG:Kest;", "MDL:LH1600;", "DES:Kest LH1600;", "CID:KestLH_PCLXL;", "", project_hesta, model_hesta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LI3100 Series", "MFG:Kest;", "MDL:LI3100;", "DES:Kest LI3100;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_printer, 0x03),
    VELORA_PRODUCT("Kest LI3200 Series", "MFG:Kest;", "MDL:LI3200;", "DES:Kest LI3200;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LI3300 Series", "MFG:Kest;", "MDL:LI3300;", "DES:Kest LI3300;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_printer, 0x03),
    VELORA_PRODUCT("Kest LI3400 Series", "MFG:Kest;", "MDL:LI3400;", "DES:Kest LI3400;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LI3500 Series", "MFG:Kest;", "MDL:LI3500;", "DES:Kest LI3500;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_printer, 0x03),
    VELORA_PRODUCT("Kest LI3600 Series", "MFG:Kest;", "MDL:LI3600;", "DES:Kest LI3600;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LI3700 Series", "MFG:Kest;", "MDL:LI3700;", "DES:Kest LI3700;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LI3800 Series", "MFG:Kest;", "MDL:LI3800;", "DES:Kest LI3800;", "CID:KestLI_PCLXL;", "", project_pesko, model_ivro, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GJ200 Series", "MFG:Kest;", "MDL:GJ200;", "DES:Kest GJ200;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest GJ210 Series", "MFG:Kest;", "MDL:GJ210;", "DES:Kest GJ210;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GJ220 Series", "MFG:Kest;", "MDL:GJ220;", "DES:Kest GJ220;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest GJ230 Series", "MFG:Kest;", "MDL:GJ230;", "DES:Kest GJ230;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GJ240 Series", "MFG:Kest;", "MDL:GJ240;", "DES:Kest GJ240;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest GJ300 Series", "MFG:Kest;", "MDL:GJ300;", "DES:Kest GJ300;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GJ310 Series", "MFG:Kest;", "MDL:GJ310;", "DES:Kest GJ310;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest GJ320 Series", "MFG:Kest;", "MDL:GJ320;", "DES:Kest GJ320;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GJ330 Series", "MFG:Kest;", "MDL:GJ330;", "DES:Kest GJ330;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest GJ340 Series", "MFG:Kest;", "MDL:GJ340;", "DES:Kest GJ340;", "CID:KestGJ_GDI;", "", project_jotta, model_jotta, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest GK300 Series", "MFG:Kest;", "MDL:GK300;", "DES:Kest GK300;", "CID:KestGK_GDI;", "COMMENT:MD2;", project_kilda, model_kilda, product_kind_printer, 0x70),
    VELORA_PRODUCT("Kest GK300 Series", "MFG:Kest;", "MDL:GK300;", "DES:Kest GK300;", "CID:KestGK_GDI;", "", project_kilda, model_kilda, product_kind_printer, 0x30),
    VELORA_PRODUCT("Kest GK310 Series", "MFG:Kest;", "MDL:GK310;", "DES:Kest GK310;", "CID:KestGK_GDI;", "", project_kilda, model_kilda, product_kind_mfp, 0x30),
    VELORA_PRODUCT("Kest GK320 Series", "MFG:Kest;", "MDL:GK320;", "DES:Kest GK320;", "CID:KestGK_GDI;", "", project_kilda, model_kilda, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LM8100 Series", "MFG:Kest;", "MDL:LM8100;", "DES:Kest LM8100;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LM8200 Series", "MFG:Kest;", "MDL:LM8200;", "DES:Kest LM8200;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LM8300 Series", "MFG:Kest;", "MDL:LM8300;", "DES:Kest LM8300;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LM8400 Series", "MFG:Kest;", "MDL:LM8400;", "DES:Kest LM8400;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LM8500 Series", "MFG:Kest;", "MDL:LM8500;", "DES:Kest LM8500;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LM8600 Series PCL", "MFG:Kest;", "MDL:LM8600;", "DES:Kest LM8600;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LM8700 Series PCL", "MFG:Kest;", "MDL:LM8700;", "DES:Kest LM8700;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LM8800 Series PCL", "MFG:Kest;", "MDL:LM8800;", "DES:Kest LM8800;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LM8900 Series PCL", "MFG:Kest;", "MDL:LM8900;", "DES:Kest LM8900;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LM9000 Series PCL", "MFG:Kest;", "MDL:LM9000;", "DES:Kest LM9000;", "CID:KestLM_PCLXL;", "", project_oem_kest, model_mirra, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LN6100 Series PCL", "MFG:Kest;", "MDL:LN6100;", "DES:Kest LN6100;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LN6200 Series", "MFG:Kest;", "MDL:LN6200;", "DES:Kest LN6200;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LN6300 Series", "MFG:Kest;", "MDL:LN6300;", "DES:Kest LN6300;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_printer, 0x01),
    VELORA_PRODUCT("Kest LN6400 Series PCL", "MFG:Kest;", "MDL:LN6400;", "DES:Kest LN6400;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_mfp, 0x01),
    VELORA_PRODUCT("Kest LN6500 Series", "MFG:Kest;", "MDL:LN6500;", "DES:Kest LN6500;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LN6600 Series", "MFG:Kest;", "MDL:LN6600;", "DES:Kest LN6600;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_mfp, 0x00),
    VELORA_PRODUCT("Kest LN6700 Series PCL", "MFG:Kest;", "MDL:LN6700;", "DES:Kest LN6700;", "CID:KestLN_PCLXL;", "", project_ristu, model_norva, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LO2100 Series", "MFG:Kest;", "MDL:LO2100;", "DES:Kest LO2100;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_printer, 0x03),
    VELORA_PRODUCT("Kest LO2200 Series", "MFG:Kest;", "MDL:LO2200;", "DES:Kest LO2200;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LO2300 Series", "MFG:Kest;", "MDL:LO2300;", "DES:Kest LO2300;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_printer, 0x03),
    VELORA_PRODUCT("Kest LO2400 Series", "MFG:Kest;", "MDL:LO2400;", "DES:Kest LO2400;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_mfp, 0x03),
    VELORA_PRODUCT("Kest LO2500 Series", "MFG:Kest;", "MDL:LO2500;", "DES:Kest LO2500;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_printer, 0x00),
    VELORA_PRODUCT("Kest LO2600 Series", "MFG:Kest;", "MDL:LO2600;", "DES:Kest LO2600;", "CID:KestLO_PCLXL;", "", project_pesko, model_ossi, product_kind_mfp, 0x00),
};

#undef VELORA_PRODUCT

namespace {

// Red-black devices. The first kind is one model running one firmware
// generation; the third kind groups two models (one of them also sold as a
// "Plus" variant, which is not of this kind) and a firmware generation.
const char kRedBlackGen1Model[] = "MDL:LR2100;";
// Paired with kRedBlackGen1Model, this firmware piece must also be present for the first kind. An
// LR2100 id without it falls through to the check on kRedBlackModel.
const char kRedBlackGen1Firmware[] = "COMMENT:RB1;";
// Holds the same text as kRedBlackGen1Model, so every id reaching its check with "MDL:LR2100;"
// gets the second kind whatever its comment piece, "COMMENT:RB3;" included.
const char kRedBlackModel[] = "MDL:LR2100;";
// The trailing semicolon makes this an exact match on the model field, so an id reading
// "MDL:LR33001;" would not match it.
const char kRedBlackWideModel[] = "MDL:LR3300;";
// Unlike its neighbours, this text has neither the "MDL:" key nor a semicolon. It therefore also
// occurs inside "DES:Kest LR2600;", inside "MDL:LR2600 Plus;" and inside nick names, which is why
// contains_without_plus is used to skip the occurrences followed by " Plus".
const char kRedBlackGroupModelA[] = "LR2600";
// With its key and semicolon, this matches only the LR2800 model field.
const char kRedBlackGroupModelB[] = "MDL:LR2800;";
// Enough on its own for the third kind, whatever the model, provided no earlier check in
// velora_redblack_kind_by_device_id has matched.
const char kRedBlackGroupFirmware[] = "COMMENT:RB3;";

// The nick texts are compared whole and case-insensitively, so "Kest LR2600 Plus Series" matches
// none of them.
const char kRedBlackNick[] = "Kest LR2100 Series";
const char kRedBlackWideNick[] = "Kest LR3300 Series";
// Two nicks lead to the third kind. There is no nick for the first kind, which is told apart only
// by the firmware piece of a device id.
const char kRedBlackGroupNickA[] = "Kest LR2600 Series";
// On this path the group's model names are matched exactly as whole nicks, so no Plus check is
// needed here.
const char kRedBlackGroupNickB[] = "Kest LR2800 Series";

// Returns true when at least one occurrence of model in text is not directly followed by " Plus".
// For example, in "MDL:LR2600 Plus;DES:Kest LR2600;" the first hit is followed by " Plus" and is
// skipped, while the second is followed by ";" and gives true. If the description also read "Kest
// LR2600 Plus;", the answer would be false.
bool contains_without_plus(const char *text, const char *model)
{
    // n marks where the text after a hit starts. strncmp stops at the terminating null, so a hit
    // at the very end of text compares against an empty rest and counts as not "Plus".
    size_t n = strlen(model);
    // Each pass searches again from one character past the previous hit, so overlapping
    // occurrences are also seen. The loop ends when strstr finds no further occurrence.
    for (const char *p = strstr(text, model); p; p = strstr(p + 1, model))
        if (strncmp(p + n, " Plus", 5) != 0)
            return true;
    // Also reached when model does not occur in text at all.
    return false;
}

}  // namespace

// The tests run from the most specific to the general, and the first that holds decides, giving 0
// to 3 for the red-black groups and 4 for anything else. Traces: "MDL:LR2100;COMMENT:RB1;" gives
// 0. "MDL:LR2100;COMMENT:RB3;" gives 1, because the LR2100 test comes before the firmware test.
// "MDL:LR3300;" gives 2. "MDL:LR2600;" gives 3. "MDL:LR2600 Plus;DES:Kest LR2600 Plus;" gives 4.
int velora_redblack_kind_by_device_id(const char *device_id)
{
    // A null or empty id gets 4, the same as an id that names no red-black device.
    if (!device_id || !*device_id)
        return 4;
    // Both pieces must occur, in any order and anywhere in the id.
    if (strstr(device_id, kRedBlackGen1Model) && strstr(device_id, kRedBlackGen1Firmware))
        return 0;
    // Also reached by an LR2100 id with any comment other than "COMMENT:RB1;", or with no comment
    // at all.
    if (strstr(device_id, kRedBlackModel))
        return 1;
    // An id with "MDL:LR3300;" and also "COMMENT:RB3;" gets 2, since this test comes before the
    // group test.
    if (strstr(device_id, kRedBlackWideModel))
        return 2;
    // An id that has "COMMENT:RB3;" but names some other model still gets 3 here, e.g.
    // "MDL:LF5100;COMMENT:RB3;".
    if (contains_without_plus(device_id, kRedBlackGroupModelA) || strstr(device_id, kRedBlackGroupModelB) ||
        strstr(device_id, kRedBlackGroupFirmware))
        return 3;
    // Covers every id that names none of the models above and lacks the RB3 piece, such as the
    // LR2600 Plus.
    return 4;
}

// Works from the nick name alone. Because a nick carries no firmware piece, this never returns 0,
// and the LR2100 nick gives 1 even for a device whose id would give 0. The comparison is
// whole-text and case-insensitive: "kest lr2800 series" gives 3, while "Kest LR2600 Plus Series"
// gives 4.
int velora_redblack_kind_by_shortnickname(const char *short_nick_name)
{
    // Null or empty names get 4.
    if (!short_nick_name || !*short_nick_name)
        return 4;
    // Gives 1 for the nick shared by both LR2100 rows, the firmware row and the general row alike.
    if (!strcasecmp(short_nick_name, kRedBlackNick))
        return 1;
    // Matches the LR3300 row's nick and, like the device-id path, gives 2.
    if (!strcasecmp(short_nick_name, kRedBlackWideNick))
        return 2;
    // Either nick gives 3. "Kest LR2600 Plus Series" is a different text and falls through to 4,
    // matching the device-id path, where contains_without_plus skips the Plus occurrences.
    if (!strcasecmp(short_nick_name, kRedBlackGroupNickA) || !strcasecmp(short_nick_name, kRedBlackGroupNickB))
        return 3;
    // Any other name gives 4, including the nicks of non-red-black rows in the product table.
    return 4;
}
