/* The PCL XL encoder as the print render reaches it: functions and tables
 * exported by the program that loaded the engine (xlfilter), found by name
 * at run time so that programs without an encoder still link the engine. */
#ifndef KEST_ENCODER_CALLS_H
#define KEST_ENCODER_CALLS_H

#include "imagemode.h"
#include "rawdata2pcl.h"

struct encoder_calls {
    int (*GetJobHeader)(LPDEVDATA);
    int (*GetPageHeader)(LPDEVDATA, int, int);
    int (*BeginRasterData)(LPDEVDATA, const TImg *);
    int (*BandRows2PCL)(LPDEVDATA, unsigned char *, int, size_t, int, unsigned char *, unsigned char *);
    int (*SendData)(LPDEVDATA, unsigned char *, int);
    int (*EndRasterData)(LPDEVDATA);
    int (*GetPageTailer)(LPDEVDATA);
    int (*SendBlankPage)(LPDEVDATA);
    int (*GetJobTailer)(LPDEVDATA);
    int (*ProcessCollateCopies)(LPDEVDATA);
    int (*flushData)(LPDEVDATA);
    int (*GetPaperSize)(const PAPERSIZE *, int, int, char *, int);
    bool (*check_WidthAndHeight)(int, int, int, int);
    const PAPERSIZE *mapPaperSize;
    const PCLTBL *mapSourceId;
    const PCLTBL *mapSourceId_Elki;
    const PCLTBL *mapSourceId_hesta;
};

/* The image-mode part of the encoder (its declarations give the types). */
struct image_mode_calls {
    decltype(&::init_image_mode_dev_data) init_image_mode_dev_data;
    decltype(&::free_image_mode_dev_data) free_image_mode_dev_data;
    decltype(&::ProcessImageModePrintByPage) ProcessImageModePrintByPage;
};

/* Fills `calls` from the running program. False, with a log line naming the
 * first missing one, when the program does not export them all. */
bool find_encoder_calls(encoder_calls *calls);
bool find_image_mode_calls(image_mode_calls *calls);

#endif
