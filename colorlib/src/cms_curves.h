/* Tone curves (256 bytes, indexed by an 8-bit value) and level tables
 * (256 signed 64-bit entries) of both generations. */
#ifndef CMS_CURVES_H
#define CMS_CURVES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Every curve and table in this header has one entry per 8-bit value, so an 8-bit pixel can index
   any of them directly. */
#define CMS_CURVE_SIZE 256

/* kilda */
extern uint8_t DefaultLinearCurve_kilda[CMS_CURVE_SIZE];
/* Curves map an 8-bit value to another 8-bit value; they are declared without const, so any unit
   that includes this header can change them for everyone. */
extern uint8_t thinlineCurveMono_kilda[CMS_CURVE_SIZE];
extern uint8_t linearcurveMono_kilda[CMS_CURVE_SIZE];
extern uint8_t linearcurveMono_1200dpi_kilda[CMS_CURVE_SIZE];
/* Level tables hold signed 64-bit entries, so their range is not limited to 0..255 by type; each
   generation declares five density levels. */
extern int64_t densitylut_level1_kilda[CMS_CURVE_SIZE];
extern int64_t densitylut_level2_kilda[CMS_CURVE_SIZE];
extern int64_t densitylut_level3_kilda[CMS_CURVE_SIZE];
extern int64_t densitylut_level4_kilda[CMS_CURVE_SIZE];
extern int64_t densitylut_level5_kilda[CMS_CURVE_SIZE];
extern int64_t brightlut_kilda[CMS_CURVE_SIZE];
extern int64_t contrastlut_kilda[CMS_CURVE_SIZE];

/* jotta */
extern uint8_t linearcurveMono_jotta[CMS_CURVE_SIZE];
/* jotta keeps a separate curve for each ink, C, M, Y and K, with further sets for the 1200 and 600
   1-bit variants named below. */
extern uint8_t linearcurveC_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveM_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveY_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveK_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveC_1200_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveM_1200_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveY_1200_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveK_1200_T_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveC_T_600_1bit_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveM_T_600_1bit_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveY_T_600_1bit_jotta[CMS_CURVE_SIZE];
extern uint8_t linearcurveK_T_600_1bit_jotta[CMS_CURVE_SIZE];
extern uint8_t calcurveC_jotta[CMS_CURVE_SIZE];
extern uint8_t calcurveM_jotta[CMS_CURVE_SIZE];
extern uint8_t calcurveY_jotta[CMS_CURVE_SIZE];
extern uint8_t calcurveK_jotta[CMS_CURVE_SIZE];
extern uint8_t lightcurveColor_jotta[CMS_CURVE_SIZE];
extern uint8_t black_curve_jotta[CMS_CURVE_SIZE];
extern uint8_t red_curve_jotta[CMS_CURVE_SIZE];
extern int64_t densitylut_level1_jotta[CMS_CURVE_SIZE];
extern int64_t densitylut_level2_jotta[CMS_CURVE_SIZE];
extern int64_t densitylut_level3_jotta[CMS_CURVE_SIZE];
extern int64_t densitylut_level4_jotta[CMS_CURVE_SIZE];
extern int64_t densitylut_level5_jotta[CMS_CURVE_SIZE];
extern int64_t contrastlut_jotta[CMS_CURVE_SIZE];
extern int64_t brightlut_jotta[CMS_CURVE_SIZE];
/* There is one balance table per ink, matching the four offsets that ColorBalanceLevelLut_jotta
   takes. */
extern int64_t balancelut_c_jotta[CMS_CURVE_SIZE];
extern int64_t balancelut_m_jotta[CMS_CURVE_SIZE];
extern int64_t balancelut_y_jotta[CMS_CURVE_SIZE];
extern int64_t balancelut_k_jotta[CMS_CURVE_SIZE];

/* Table builders: entries 1..254 are rebuilt, 0 and 255 never. */
void ContrastLevelLut_kilda(double factor);
void BrightnessLevelLut_kilda(double gamma);
void ContrastLevelLut_jotta(double factor);
void BrightnessLevelLut_jotta(double gamma);
void ColorBalanceLevelLut_jotta(int c_offset, int m_offset, int y_offset, int k_offset);

#ifdef __cplusplus
}
#endif

#endif
