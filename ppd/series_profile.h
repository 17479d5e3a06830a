// What the PPD of each model series offers. The model rows themselves come
// from the product table; the slot, media and resolution choices named here
// are checked against the series' translation tables when the PPDs are made.
#ifndef KEST_PPD_SERIES_PROFILE_H
#define KEST_PPD_SERIES_PROFILE_H

#include "velora_printer.h"

#include <string>
#include <vector>

enum class ColorKind { mono, color, redblack };

struct SeriesProfile {
    velora_model_series series;
    bool gdi;                          // host-based device: gdifilter instead of xlfilter
    bool duplex;
    bool collate;
    bool large_format;                 // A3 and the larger sizes
    std::vector<std::string> slots;    // InputSlot choices, first is the default
    std::vector<std::string> media;    // MediaType choices, first is the default
    bool cover;                        // cover, back-cover and first-page options
    int pin_digits;                    // LockedPinPrint with PinNum1..N (0: none)
    bool hold;                         // HoldPrint, TimePrint and the delay
    bool finishing;                    // fold, staple, punch, offset, separators, bins
    bool office_extras;                // mix size, rotation, watermark, seal, margins, gamma, image mode
    bool feed_orientation;             // PrinterFeedOrientation and LongEdgeFeedSupport
    bool font_bold;                    // SupportVeloraBold
    bool paper_string;                 // SupportPaperString
    bool manual_copies;                // cupsManualCopies
};

// The profile of a series; aborts on a series without one.
const SeriesProfile &series_profile(velora_model_series series);

#endif
