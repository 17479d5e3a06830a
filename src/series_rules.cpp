// The rules of each model series, one row per series in enumeration order.
#include "series_rules.h"

namespace {

// What the PPDs of each series offer.
const char *const kStandardSlots[] = {"AutoSelect", "Tray1", "Tray2", "Tray3", "ManualFeed", "MultiPurposeTray", nullptr};
const char *const kRSlots[] = {"AutoSelect", "Tray1", "Tray2", "Tray3", "Tray4", "ManualFeed", "MultiPurposeTray", nullptr};
const char *const kGaruSlots[] = {"AutoSelect", "Tray1", "Tray2", "Tray3", "Tray4", "MultipurposeFeeder", "Externallctin", nullptr};
const char *const kHestaSlots[] = {"AutoSelect", "Standard", "MultiPurposeTray", "Tray1", "Tray2", nullptr};
const char *const kKildaSlots[] = {"AutoSelect", "Tray1", "Tray2", "MultiPurposeTray", nullptr};
const char *const kIvroSlots[] = {"AutoSelect", "Standard", "MultiPurposeTray", nullptr};
const char *const kNorvaSlots[] = {"AutoSelect", "NorvaTray1", "NorvaTray2", "NorvaTray3", "NorvaTray4", "NorvaManual", nullptr};
const char *const kOssiSlots[] = {"AutoSelect", "Standard", "Tray1", "Tray2", "Manual", "MultiPurposeTray", nullptr};
// Host-based devices of the jotta series name their sources the way the GDI
// filter reads them.
const char *const kJottaSlots[] = {"AutoSelect", "ManualFeed", "AutoFeed", "Tray1", "Tray2", nullptr};

const char *const kStandardMedia[] = {"Plain", "Light", "Heavy", "Thick", "Thicker", "Labels", "Envelope", "Recycled", "Bond", "Card", "Transparency", nullptr};
const char *const kRMedia[] = {"Plain", "Light", "Heavy", "Thick", "Thick1", "Thick2", "Thick3", "Thick4", "Labels", "Envelope", "Recycled", "Film", "Tab", "Postcard", "Cardstock", nullptr};
const char *const kPeskoMedia[] = {"Plain", "Plain+", "Thick1", "Thick1+", "Thick2", "Thick3", "Thick4", "Film", "Postcard", "Envelope", "Labels", "Tab", nullptr};
const char *const kHestaMedia[] = {"Plain1", "Plain2", "Thin", "Recycled", "Thick1", "Thick2", "Thick3", "Envelope", "PostCard", "Labels", nullptr};
const char *const kIvroMedia[] = {"Plain1", "Plain2", "Thin", "Thick1", "Thick2", "Thick3", "Envelope", "PostCard", "Glosslab", "Mattelab", "Film", nullptr};
const char *const kMirraMedia[] = {"Plain", "Light", "Heavy", "Thick", "Kleenex", "Bond", "Recycled", "Card", "Glossy", "Envelope", "Labels", nullptr};
const char *const kOssiMedia[] = {"Plain", "Thin", "Thick1", "Labels", "Envelope", "Film", "PostCard", nullptr};
const char *const kJottaMedia[] = {"Plain1", "Plain2", "Tissue", "Recycled", "Thick1", "Thick2", "Thick3", "Cardstock", "Envelope", "Labels", nullptr};

// clang-format off
//                              gdi    dup    coll   large  slots           media           cover  pin hold   finish office feed   bold   paper  manual color  thin
const velora_series_ppd kArvoPpd  = {false, false, false, false, nullptr,        nullptr,        false, 0, false, false, false, false, false, false, false, false, false};
const velora_series_ppd kBrellPpd = {false, true,  true,  false, kStandardSlots, kStandardMedia, true,  0, false, false, false, false, true,  false, false, false, false};
const velora_series_ppd kDunmoPpd = {false, true,  true,  false, kStandardSlots, kStandardMedia, false, 0, false, false, false, false, true,  false, false, false, false};
const velora_series_ppd kElkiPpd  = {false, true,  true,  false, kRSlots,        kRMedia,        false, 0, false, false, false, false, false, false, false, true,  false};
const velora_series_ppd kFennoPpd = {false, true,  true,  true,  kRSlots,        kRMedia,        true,  4, true,  true,  false, false, false, false, false, true,  false};
const velora_series_ppd kGaruPpd  = {false, true,  true,  true,  kGaruSlots,     kPeskoMedia,    true,  4, true,  true,  false, false, false, false, false, false, false};
const velora_series_ppd kHestaPpd = {false, true,  true,  false, kHestaSlots,    kHestaMedia,    false, 0, false, false, false, true,  false, false, false, false, false};
const velora_series_ppd kIvroPpd  = {false, true,  true,  false, kIvroSlots,     kIvroMedia,     false, 0, false, false, false, true,  false, false, false, false, false};
const velora_series_ppd kJottaPpd = {true,  true,  true,  false, kJottaSlots,    kJottaMedia,    false, 0, false, false, false, false, false, false, true,  false, false};
const velora_series_ppd kKildaPpd = {true,  true,  true,  false, kKildaSlots,    kHestaMedia,    false, 0, false, false, false, true,  false, false, true,  false, true};
const velora_series_ppd kMirraPpd = {false, true,  true,  true,  kRSlots,        kMirraMedia,    true,  6, true,  false, true,  false, false, true,  false, true,  false};
const velora_series_ppd kNorvaPpd = {false, true,  true,  false, kNorvaSlots,    kMirraMedia,    false, 6, true,  false, true,  false, false, true,  false, true,  false};
const velora_series_ppd kOssiPpd  = {false, true,  false, false, kOssiSlots,     kOssiMedia,     false, 0, false, false, false, false, false, false, false, false, false};

const velora_engine_family kNoFamily = {false, false, false, false, false, false};
const velora_engine_family kMirraFamily = {true, false, false, false, false, false};
const velora_engine_family kNorvaFamily = {false, true, false, false, false, false};
const velora_engine_family kFennoFamily = {false, false, true, false, false, true};
const velora_engine_family kHestaFamily = {false, false, false, true, false, false};
const velora_engine_family kPeskoFamily = {false, false, false, false, true, false};
const velora_engine_family kElkiFamily = {false, false, false, false, false, true};

// Columns: series, name; keep-alive, clear temporary files, filter log,
// collated copies, plain backend options, booklet sheet size, engine family;
// manual duplex; page layout, mixed-size duplex, blank filler; slots, media,
// resolutions; PPD.
const velora_series_rules g_series_rules[] = {
    {model_arvo, "arvo series", false, false, false, collated_copies_device, false, false, kNoFamily, false,
     false, false, blank_filler_none, nullptr, nullptr, nullptr, &kArvoPpd},
    {model_brell, "brell series", false, false, false, collated_copies_encoder, false, false, kNoFamily, false,
     true, true, blank_filler_copies, &g_velora_inputslot_table, &g_velora_mediatype_table, &g_velora_resolution_table, &kBrellPpd},
    {model_cadi, "cadi series", false, false, false, collated_copies_encoder, false, false, kNoFamily, false,
     true, true, blank_filler_copies, &g_velora_inputslot_table, &g_velora_mediatype_table, &g_velora_resolution_table, &kBrellPpd},
    {model_dunmo, "dunmo series", false, false, false, collated_copies_encoder, false, false, kNoFamily, false,
     true, true, blank_filler_copies, &g_velora_inputslot_table, &g_velora_mediatype_table, &g_velora_resolution_table, &kDunmoPpd},
    {model_elki, "Elki series", true, false, false, collated_copies_device, false, false, kElkiFamily, false,
     true, true, blank_filler_none, &g_velora_r_inputslot_table, &g_velora_r_mediatype_table, &g_velora_r_resolution_table, &kElkiPpd},
    {model_fenno, "Fenno series", true, false, false, collated_copies_encoder_gonn_long_jobs, false, false, kFennoFamily, false,
     true, true, blank_filler_none, &g_velora_r_inputslot_table, &g_velora_r_mediatype_table, &g_velora_r_resolution_table, &kFennoPpd},
    {model_garu, "Garu series", false, true, false, collated_copies_device, false, false, kPeskoFamily, false,
     true, false, blank_filler_none, &g_velora_garu_inputslot_table, &g_velora_pesko_mediatype_table, &g_velora_r_resolution_table, &kGaruPpd},
    {model_hesta, "Unknown series", false, true, false, collated_copies_device, false, false, kHestaFamily, false,
     true, false, blank_filler_none, &g_velora_hesta_inputslot_table, &g_velora_hesta_mediatype_table, &g_velora_resolution_table, &kHestaPpd},
    {model_ivro, "ivro series", false, false, false, collated_copies_device, false, false, kPeskoFamily, false,
     true, true, blank_filler_copies, &g_velora_ivro_inputslot_table, &g_velora_ivro_mediatype_table, &g_velora_resolution_table, &kIvroPpd},
    {model_jotta, "Unknown series", false, false, false, collated_copies_device, false, false, kNoFamily, false,
     true, true, blank_filler_none, nullptr, nullptr, &g_velora_resolution_table, &kJottaPpd},
    {model_kilda, "Unknown series", false, true, false, collated_copies_encoder_unless_manual_duplex, false, false, kHestaFamily, true,
     true, false, blank_filler_manual_duplex, &g_velora_hesta_inputslot_table, &g_velora_hesta_mediatype_table, &g_velora_resolution_table, &kKildaPpd},
    {model_lumo, "Unknown series", false, false, false, collated_copies_encoder, false, false, kNoFamily, false,
     true, true, blank_filler_copies, &g_velora_inputslot_table, &g_velora_mediatype_table, &g_velora_resolution_table, nullptr},
    {model_mirra, "MIRRA series", false, false, true, collated_copies_device, true, false, kMirraFamily, false,
     true, true, blank_filler_none, &g_velora_mirra_inputslot_table, &g_velora_mirra_mediatype_table, &g_velora_mirra_resolution_table, &kMirraPpd},
    {model_norva, "NORVA series", false, false, false, collated_copies_device, false, true, kNorvaFamily, false,
     true, true, blank_filler_none, &g_velora_mirra_inputslot_table, &g_velora_mirra_mediatype_table, &g_velora_norva_resolution_table, &kNorvaPpd},
    {model_ossi, "ossi series", false, false, false, collated_copies_device, false, false, kPeskoFamily, false,
     true, true, blank_filler_none, &g_velora_ossi_inputslot_table, &g_velora_ossi_mediatype_table, &g_velora_resolution_table, &kOssiPpd},
};
// clang-format on

const int kRuleCount = (int)(sizeof g_series_rules / sizeof g_series_rules[0]);

}  // namespace

const velora_series_rules *get_velora_series_rules(velora_model_series series)
{
    for (const velora_series_rules &row : g_series_rules)
        if (row.series == series)
            return &row;
    return nullptr;
}

const velora_series_rules *get_velora_series_rules_table(int *count)
{
    if (count)
        *count = kRuleCount;
    return g_series_rules;
}
