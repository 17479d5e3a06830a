// The PPD features of each model series.
#include "series_profile.h"

#include <cstdio>
#include <cstdlib>

namespace {

// In each slot list the first entry becomes the default InputSlot. The names must match the
// series' translation tables, or make_ppd fails for every model of that series.
const std::vector<std::string> kStandardSlots = {"AutoSelect", "Tray1", "Tray2", "Tray3", "ManualFeed", "MultiPurposeTray"};
const std::vector<std::string> kRSlots = {"AutoSelect", "Tray1", "Tray2", "Tray3", "Tray4", "ManualFeed", "MultiPurposeTray"};
const std::vector<std::string> kGaruSlots = {"AutoSelect", "Tray1", "Tray2", "Tray3", "Tray4", "MultipurposeFeeder", "Externallctin"};
const std::vector<std::string> kHestaSlots = {"AutoSelect", "Standard", "MultiPurposeTray", "Tray1", "Tray2"};
const std::vector<std::string> kKildaSlots = {"AutoSelect", "Tray1", "Tray2", "MultiPurposeTray"};
const std::vector<std::string> kIvroSlots = {"AutoSelect", "Standard", "MultiPurposeTray"};
// kMirraSlots holds the same choices as kRSlots but is a separate list, so changing one series'
// trays leaves the other unchanged.
const std::vector<std::string> kMirraSlots = {"AutoSelect", "Tray1", "Tray2", "Tray3", "Tray4", "ManualFeed", "MultiPurposeTray"};
const std::vector<std::string> kNorvaSlots = {"AutoSelect", "NorvaTray1", "NorvaTray2", "NorvaTray3", "NorvaTray4", "NorvaManual"};
const std::vector<std::string> kOssiSlots = {"AutoSelect", "Standard", "Tray1", "Tray2", "Manual", "MultiPurposeTray"};
// Host-based devices of the jotta series name their sources the way the GDI
// filter reads them.
const std::vector<std::string> kJottaSlots = {"AutoSelect", "ManualFeed", "AutoFeed", "Tray1", "Tray2"};

// In each media list the first entry becomes the default MediaType. kHestaMedia is shared by the
// hesta and kilda rows, and kMirraMedia by mirra and norva, so an edit here changes both series.
const std::vector<std::string> kStandardMedia = {"Plain", "Light", "Heavy", "Thick", "Thicker", "Labels", "Envelope", "Recycled", "Bond", "Card", "Transparency"};
const std::vector<std::string> kRMedia = {"Plain", "Light", "Heavy", "Thick", "Thick1", "Thick2", "Thick3", "Thick4", "Labels", "Envelope", "Recycled", "Film", "Tab", "Postcard", "Cardstock"};
const std::vector<std::string> kPeskoMedia = {"Plain", "Plain+", "Thick1", "Thick1+", "Thick2", "Thick3", "Thick4", "Film", "Postcard", "Envelope", "Labels", "Tab"};
const std::vector<std::string> kHestaMedia = {"Plain1", "Plain2", "Thin", "Recycled", "Thick1", "Thick2", "Thick3", "Envelope", "PostCard", "Labels"};
const std::vector<std::string> kIvroMedia = {"Plain1", "Plain2", "Thin", "Thick1", "Thick2", "Thick3", "Envelope", "PostCard", "Glosslab", "Mattelab", "Film"};
const std::vector<std::string> kMirraMedia = {"Plain", "Light", "Heavy", "Thick", "Kleenex", "Bond", "Recycled", "Card", "Glossy", "Envelope", "Labels"};
const std::vector<std::string> kOssiMedia = {"Plain", "Thin", "Thick1", "Labels", "Envelope", "Film", "PostCard"};
const std::vector<std::string> kJottaMedia = {"Plain1", "Plain2", "Tissue", "Recycled", "Thick1", "Thick2", "Thick3", "Cardstock", "Envelope", "Labels"};

// Each row fills SeriesProfile's sixteen fields in declaration order, as the column header shows.
// Aggregate initialisation gives any left-out trailing field false or zero without warning, so
// keep every column. For example, the mirra row turns on cover, six PIN digits, hold, office
// extras and paper string, and turns off finishing, feed orientation, bold and manual copies. Only
// jotta and kilda set gdi, and those two alone set manual_copies. The arvo row offers no slots, no
// media and no features.
std::vector<SeriesProfile> make_profiles()
{
    //        series        gdi    dup    coll   large  slots         media         cover  pin hold   finish office feed   bold   paper  manual
    return {
        {model_arvo,  false, false, false, false, {},          {},           false, 0,  false, false, false, false, false, false, false},
        {model_brell, false, true,  true,  false, kStandardSlots, kStandardMedia, true, 0, false, false, false, false, true, false, false},
        {model_cadi,  false, true,  true,  false, kStandardSlots, kStandardMedia, true, 0, false, false, false, false, true, false, false},
        {model_dunmo, false, true,  true,  false, kStandardSlots, kStandardMedia, false, 0, false, false, false, false, true, false, false},
        {model_elki,  false, true,  true,  false, kRSlots,     kRMedia,      false, 0,  false, false, false, false, false, false, false},
        {model_fenno, false, true,  true,  true,  kRSlots,     kRMedia,      true,  4,  true,  true,  false, false, false, false, false},
        {model_garu,  false, true,  true,  true,  kGaruSlots,  kPeskoMedia,  true,  4,  true,  true,  false, false, false, false, false},
        {model_hesta, false, true,  true,  false, kHestaSlots, kHestaMedia,  false, 0,  false, false, false, true,  false, false, false},
        {model_ivro,  false, true,  true,  false, kIvroSlots,  kIvroMedia,   false, 0,  false, false, false, true,  false, false, false},
        {model_jotta, true,  true,  true,  false, kJottaSlots, kJottaMedia,  false, 0,  false, false, false, false, false, false, true},
        {model_kilda, true,  true,  true,  false, kKildaSlots, kHestaMedia,  false, 0,  false, false, false, true,  false, false, true},
        {model_mirra, false, true,  true,  true,  kMirraSlots, kMirraMedia,  true,  6,  true,  false, true,  false, false, true,  false},
        {model_norva, false, true,  true,  false, kNorvaSlots, kMirraMedia,  false, 6,  true,  false, true,  false, false, true,  false},
        {model_ossi,  false, true,  false, false, kOssiSlots,  kOssiMedia,   false, 0,  false, false, false, false, false, false, false},
    };
}

}  // namespace

const SeriesProfile &series_profile(velora_model_series series)
{
    // The table is built once, on the first call, and C++11 makes that first initialisation
    // thread-safe. The reference returned points into this static vector and stays valid for the
    // rest of the program.
    static const std::vector<SeriesProfile> profiles = make_profiles();
    // This is a linear search and the first row with the series wins, so a repeated series would
    // hide its later row.
    for (const SeriesProfile &p : profiles)
        if (p.series == series)
            return p;
    // A series missing from the table stops the program, because there is no profile to return a
    // reference to.
    fprintf(stderr, "no PPD profile for model series %d\n", (int)series);
    abort();
}
