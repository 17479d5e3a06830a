/*
 * Tests how a job's options and a PPD are resolved into a velora_option_setting, and the query
 * helpers built on the same data. The resolve helper runs init, get_velora_option_setting and
 * release while capturing stderr, so each case yields the setting, the status and the full log.
 * When a case needs a default or choice that no shipped PPD has, variant copies a generated PPD
 * into a temporary folder with one line replaced. The typical-job test walks a table of SeriesCase
 * rows, each with an optional lambda for series-specific fields. Later tests cover single rules,
 * lookups, printer-type detection through the side channel, and malformed PPDs, paths and option
 * strings.
 */
#include "velora_option.h"

#include "velora_common.h"
#include "kest_paths.h"
#include "side_channel_stub.h"
#include "scoped_env.h"
#include "temp_dir.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// Holds the outcome of one resolution. status stays -1 when init_velora_option returns null, which
// tells a PPD that did not load apart from a setting call that failed.
struct Resolved {
    velora_option_setting setting{};
    std::string log;
    int status = -1;
};

// The capture spans init as well, so messages about opening the PPD land in log; release is called
// even on null.
Resolved resolve(const std::string &ppd, const std::string &options)
{
    Resolved r;
    CaptureStderr();
    velora_option *option = init_velora_option(ppd.c_str(), options.c_str());
    if (option)
        r.status = get_velora_option_setting(option, &r.setting);
    release_velora_option(option);
    r.log = GetCapturedStderr();
    return r;
}

// A generated PPD with one line changed, for the few rules that need a PPD
// default or choice our models do not ship.
std::string variant(const TempDir &dir, const std::string &ppd, const std::string &from, const std::string &to)
{
    // Only the first occurrence of from is replaced. When it is missing the test fails, but the
    // unchanged copy is still written and returned so the caller can continue.
    std::string text = read_file(generated_ppd(ppd));
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    // The copy keeps the PPD's file name inside the caller's folder, which must outlive every
    // resolve that uses the returned path.
    std::string path = dir.file(ppd);
    write_file(path, text);
    return path;
}

struct SeriesCase {
    const char *series;
    const char *ppd;
    const char *options;
    const char *pagesize, *mediatype, *inputslot, *resolution;
    int duplex, colormodel, collate;
    // Holds checks of fields that only this series sets; it may be empty.
    std::function<void(const velora_option_setting &)> more;
};

}  // namespace

// A typical job per model series, resolved against that series' PPD.
TEST(OptionSetting, TypicalJobPerSeries)
{
    // In the expected numbers, duplex_type is 0 for none, 1 for DuplexTumble and 2 for
    // DuplexNoTumble. collate is 0 when collating and 1 when not, as the single-rule tests below
    // show. In these cases arvo and ossi read 2.
    const SeriesCase cases[] = {
        {"arvo", "kest-av1100.ppd", "PageSize=Letter Booklet=True Poster=3", "Letter", "", "", "", 0, 2, 2,
         [](const velora_option_setting &s) {
             // Poster=3 is kept on arvo, while ivro reads 0 for Poster=5 below.
             EXPECT_TRUE(s.is_booklet);
             EXPECT_EQ(s.poster_level, 3);
             EXPECT_FALSE(s.is_make_additional_booklet);
         }},
        // A PPD choice wins over the option string; an option the PPD lacks is
        // read from the string, where the truth words count.
        {"brell", "kest-lx3100.ppd",
         "PageSize=A5 InputSlot=Tray2 MediaType=Heavy Duplex=DuplexTumble Collate=False ImageRotation180=on",
         "A5", "Heavy", "Tray2", "600x600dpi", 1, 2, 1,
         [](const velora_option_setting &s) {
             // Bold font support is set although no option asks for it, and the word "on" counts
             // as true for ImageRotation180.
             EXPECT_TRUE(s.is_support_font_bold);
             EXPECT_TRUE(s.is_image_rotation180);
         }},
        {"cadi", "kest-lc2100.ppd",
         "CoverPrint=True PrintOnFrontIn=True PrintOnFrontOut=True Duplex=None CoverSlot=Tray1 CoverMediaType=Card",
         "A4", "Plain", "AutoSelect", "600x600dpi", 0, 2, 0,
         [](const velora_option_setting &s) {
             // The cover is read with its own slot and media type, separate from the job's
             // InputSlot and MediaType.
             EXPECT_TRUE(s.is_cover_print);
             EXPECT_FALSE(s.coverprint_front_in);  // cleared for a one-sided job
             EXPECT_TRUE(s.coverprint_front_out);
             EXPECT_STREQ(s.cover_inputslot, "Tray1");
             EXPECT_STREQ(s.cover_mediatype, "Card");
         }},
        {"dunmo", "kest-ld1100.ppd", "PrinterResolution=1200x1200dpi ColorModel=gray Scale=1", "A4", "Plain",
         "AutoSelect", "1200x1200dpi", 0, 2, 0,
         [](const velora_option_setting &s) { EXPECT_EQ(s.scale_rate, 0.0f); }},
        {"elki", "kest-lr2100.ppd", "MediaType=Cardstock PrinterResolution=2400x600dpi Scale=0.5", "A4", "Cardstock",
         "AutoSelect", "2400x600dpi", 0, 1, 0,
         [](const velora_option_setting &s) { EXPECT_FLOAT_EQ(s.scale_rate, 0.5f); }},
        {"fenno", "kest-lf5100.ppd",
         "PageSize=A3 OutputBins=Bin2 Fold=TriFoldCopies LockedPinPrint=True PinNum1=1 PinNum2=2 PinNum3=3 PinNum4=4",
         "A3", "Plain", "AutoSelect", "600x600dpi", 0, 0, 0,
         [](const velora_option_setting &s) {
             // Bin2 gives paper_box 2 and TriFoldCopies gives fold type 2; the four digit options
             // join in order into the PIN string.
             EXPECT_EQ(s.paper_box, 2);
             EXPECT_TRUE(s.is_fold);
             EXPECT_EQ(s.fold_type, 2);
             EXPECT_TRUE(s.is_pin_print);
             EXPECT_STREQ(s.pin_code, "1234");
         }},
        {"garu", "kest-lg7100.ppd",
         "HoldPrint=True Collate=False StapleJob=DualStaple HolePunch=FourHoles SepPages=OHP Binding=TopBinding "
         "Staple=UpperLeft SetBookletSize=A4 Offset=True InputSlot=Externallctin",
         "A4", "Plain", "Externallctin", "600x600dpi", 0, 2, 0,
         [](const velora_option_setting &s) {
             EXPECT_TRUE(s.is_hold_print);  // and so a non-collating job reads 0
             EXPECT_TRUE(s.is_staple_job);
             // DualStaple, FourHoles, OHP and TopBinding each map to the number checked, and
             // SetBookletSize=A4 gives 2.
             EXPECT_EQ(s.staple_job_type, 3);
             EXPECT_TRUE(s.is_hole_punch);
             EXPECT_EQ(s.hole_punch_type, 2);
             EXPECT_EQ(s.sep_pages_type, 3);
             EXPECT_EQ(s.binding_type, 3);
             EXPECT_TRUE(s.is_staple_left);
             EXPECT_EQ(s.booklet_outputpagesize, 2);
             EXPECT_TRUE(s.is_offset);
             EXPECT_FALSE(s.is_fold);
         }},
        {"hesta", "kest-lh1100.ppd", "PrinterFeedOrientation=LongEdgeFeed MediaType=Thick2", "A4", "Thick2",
         "AutoSelect", "600x600dpi", 0, 2, 0,
         [](const velora_option_setting &s) {
             // LongEdgeFeed is copied as text and also sets both long-edge flags, with A4 as the
             // size that supports it.
             EXPECT_STREQ(s.feed_orientation, "LongEdgeFeed");
             EXPECT_TRUE(s.is_longedgefeed);
             EXPECT_TRUE(s.is_support_longedgefeed);
             EXPECT_STREQ(s.longedgefeed_support_pagesize, "A4");
         }},
        {"ivro", "kest-li3100.ppd", "InputSlot=Standard Poster=5", "A4", "Plain1", "Standard", "600x600dpi", 0, 2, 0,
         [](const velora_option_setting &s) { EXPECT_EQ(s.poster_level, 0); }},
        {"jotta", "kest-gj200.ppd", "MediaType=Tissue Density=4", "A4", "Tissue", "AutoSelect", "600x600dpi", 0, 2, 0,
         [](const velora_option_setting &s) { EXPECT_TRUE(s.is_cups_manual_copies); }},
        {"kilda", "kest-gk300.ppd", "Duplex=DuplexNoTumble", "A4", "Plain1", "AutoSelect", "600x600dpi", 2, 2, 0,
         [](const velora_option_setting &s) { EXPECT_TRUE(s.is_cups_manual_copies); }},
        {"mirra", "kest-lm8100.ppd",
         "MixSize=Mixed TextWatermark=True SealPosition=Center PrintMode=ImageMode GammaCorrection=1.8 TimePrint=True "
         "PrintDelayHour=0 PrintDelayMin=0 ImageRotation180=True BottomAshRemove=True PrinterNoMargin=True",
         "A4", "Plain", "AutoSelect", "600x600dpi", 0, 0, 0,
         [](const velora_option_setting &s) {
             EXPECT_TRUE(s.is_mixsize);
             EXPECT_TRUE(s.is_suyuan_watermark);
             EXPECT_TRUE(s.is_sealposition);
             // Center maps to seal position 5 and ImageMode to printmode 1.
             EXPECT_EQ(s.seal_position_type, 5);
             EXPECT_EQ(s.printmode, 1);
             EXPECT_FLOAT_EQ(s.gamma, 1.8f);
             EXPECT_TRUE(s.is_time_print);
             // A delay of 0 hours and 0 minutes reads as 1 minute, while norva's 2 hours 5 minutes
             // below becomes 2*60+5 = 125.
             EXPECT_EQ(s.print_delay_min, 1);
             EXPECT_EQ(s.print_delay_hour, 0);
             EXPECT_TRUE(s.is_image_rotation180);
             EXPECT_TRUE(s.is_bottom_ash_remove);
             EXPECT_TRUE(s.is_nomarginprint);
             // Paper string support comes from the series, not from the options given.
             EXPECT_TRUE(s.is_support_paper_string_pcl);
         }},
        {"norva", "kest-ln6100.ppd", "InputSlot=NorvaTray2 PageSize=Custom.200x300 PrintDelayHour=2 PrintDelayMin=5",
         "Custom.200x300", "Plain", "NorvaTray2", "600x600dpi", 0, 0, 0,
         [](const velora_option_setting &s) { EXPECT_EQ(s.print_delay_min, 125); }},
        {"ossi", "kest-lo2100.ppd", "Collate=True InputSlot=Manual", "A4", "Plain", "Manual", "600x600dpi", 0, 2, 2,
         nullptr},
    };
    for (const SeriesCase &c : cases) {
        // SCOPED_TRACE names the series in every failure inside this iteration.
        SCOPED_TRACE(c.series);
        Resolved r = resolve(generated_ppd(c.ppd), c.options);
        // An ASSERT here returns from the whole test, so the series after the first failure go
        // unchecked; the log shows why resolution failed.
        ASSERT_EQ(r.status, 0) << r.log;
        const velora_option_setting &s = r.setting;
        EXPECT_STREQ(s.pagesize, c.pagesize);
        EXPECT_STREQ(s.mediatype, c.mediatype);
        EXPECT_STREQ(s.inputslot, c.inputslot);
        EXPECT_STREQ(s.resolution, c.resolution);
        EXPECT_EQ(s.duplex_type, c.duplex);
        EXPECT_EQ(s.colormodel, c.colormodel);
        EXPECT_EQ(s.collate, c.collate);
        // Each resolution also logs the chosen page size as its own DEBUG line.
        EXPECT_NE(r.log.find(std::string("DEBUG: Velora option setting pagesize: ") + c.pagesize + "\n"),
                  std::string::npos);
        if (c.more)
            c.more(s);
    }
}

TEST(OptionSetting, JobChoiceIsMarkedOverThePpdDefault)
{
    TempDir dir;
    // The shipped default is None. The variant makes DuplexNoTumble the default, so an explicit
    // Duplex=None can be seen to win over it.
    std::string ppd = variant(dir, "kest-lx3100.ppd", "*DefaultDuplex: None", "*DefaultDuplex: DuplexNoTumble");
    EXPECT_EQ(resolve(ppd, "").setting.duplex_type, 2);
    EXPECT_EQ(resolve(ppd, "Duplex=None").setting.duplex_type, 0);
    EXPECT_EQ(resolve(ppd, "Duplex=DuplexTumble").setting.duplex_type, 1);
}

TEST(OptionSetting, CollateRules)
{
    EXPECT_EQ(resolve(generated_ppd("kest-lx3100.ppd"), "Collate=True").setting.collate, 0);
    EXPECT_EQ(resolve(generated_ppd("kest-lx3100.ppd"), "Collate=False").setting.collate, 1);
    // HoldPrint=True forces collate 0 even when the job asks for no collation.
    EXPECT_EQ(resolve(generated_ppd("kest-lg7100.ppd"), "Collate=False HoldPrint=True").setting.collate, 0);
    EXPECT_EQ(resolve(generated_ppd("kest-lg7100.ppd"), "Collate=False HoldPrint=False").setting.collate, 1);
    EXPECT_EQ(resolve(generated_ppd("kest-av1100.ppd"), "Collate=False").setting.collate, 2);
}

TEST(OptionSetting, GrayIsCorrectedToGrayscale)
{
    // Any case of Gray and the word Grayscale all give colormodel 2. The lower-case value is
    // logged as corrected, and with no option lf5200 reads 0.
    for (const char *word : {"Gray", "gray", "GRAY", "Grayscale"}) {
        Resolved r = resolve(generated_ppd("kest-lf5200.ppd"), std::string("ColorModel=") + word);
        EXPECT_EQ(r.setting.colormodel, 2) << word;
    }
    Resolved r = resolve(generated_ppd("kest-lf5200.ppd"), "ColorModel=gray");
    EXPECT_NE(r.log.find("DEBUG: Option(corrected) <ColorModel>=<Grayscale>.\n"), std::string::npos);
    EXPECT_EQ(resolve(generated_ppd("kest-lf5200.ppd"), "").setting.colormodel, 0);
}

TEST(OptionSetting, PinDigits)
{
    TempDir dir;
    // Six digit options: all six are read.
    Resolved r = resolve(generated_ppd("kest-lm8100.ppd"), "LockedPinPrint=True PinNum1=9 PinNum2=8 PinNum6=1");
    // Digit options left out count as 0, so PinNum1=9, PinNum2=8 and PinNum6=1 give 980001.
    EXPECT_TRUE(r.setting.is_pin_print);
    EXPECT_STREQ(r.setting.pin_code, "980001");
    // The digits never reach the log.
    EXPECT_EQ(r.log.find("PinNum1>=<9"), std::string::npos);
    // The option line logs four asterisks in place of the digit.
    EXPECT_NE(r.log.find("DEBUG: Option <PinNum1>=<****>.\n"), std::string::npos);
    EXPECT_EQ(r.log.find("Get option value: PinNum1 9"), std::string::npos);

    // Without LockedPinPrint the digits are not a PIN.
    r = resolve(generated_ppd("kest-lm8100.ppd"), "PinNum1=9");
    EXPECT_FALSE(r.setting.is_pin_print);
    EXPECT_STREQ(r.setting.pin_code, "");

    // A marked value that is not one digit fails the whole PIN.
    std::string ppd = variant(dir, "kest-lg7100.ppd", "*PinNum2 9/9: \"\"", "*PinNum2 9/9: \"\"\n*PinNum2 12/12: \"\"");
    // The variant above adds a two-digit choice, 12, to PinNum2 so the PPD can mark it.
    r = resolve(ppd, "LockedPinPrint=True PinNum1=1 PinNum2=12");
    EXPECT_FALSE(r.setting.is_pin_print);
    EXPECT_STREQ(r.setting.pin_code, "");
    // lg7100 has four digit options, so 1, 2 and 3 with the fourth left out give 1230.
    r = resolve(ppd, "LockedPinPrint=True PinNum1=1 PinNum2=2 PinNum3=3");
    EXPECT_TRUE(r.setting.is_pin_print);
    EXPECT_STREQ(r.setting.pin_code, "1230");
}

TEST(OptionSetting, BookletFlags)
{
    const std::string ppd = generated_ppd("kest-lx3100.ppd");
    // BookletBindEdge=Right reads as 2.
    Resolved r = resolve(ppd, "Booklet=True PamphletPageSize=True BookletBindEdge=Right");
    EXPECT_TRUE(r.setting.is_booklet);
    EXPECT_TRUE(r.setting.is_origin_pagesize_booklet);
    EXPECT_EQ(r.setting.booklet_bind_edge, 2);
    EXPECT_FALSE(r.setting.is_make_additional_booklet);

    TempDir dir;
    // With Booklet on by default, a job that never names Booklet gets is_make_additional_booklet.
    // Naming Booklet=True clears it, so the flag marks a booklet that comes only from the PPD
    // default.
    std::string booklet_default = variant(dir, "kest-lx3100.ppd", "*DefaultBooklet: False", "*DefaultBooklet: True");
    r = resolve(booklet_default, "Duplex=None");
    EXPECT_TRUE(r.setting.is_make_additional_booklet);
    EXPECT_TRUE(r.setting.is_booklet);
    EXPECT_FALSE(resolve(booklet_default, "Booklet=True").setting.is_make_additional_booklet);
}

TEST(OptionSetting, FoldAndReverse)
{
    const std::string ppd = generated_ppd("kest-lg7100.ppd");
    struct Case {
        const char *options;
        int fold_type;
        bool reverse;
    } cases[] = {
        {"Fold=BiFoldNPages Booklet=True", 1, true},
        {"Fold=ZFold", 3, false},
        {"Fold=SaddleStitch Booklet=True", 4, true},
        {"Fold=BiFoldInSide Booklet=True", 0, false},
        {"Fold=False BiFold=True Booklet=True", 1, true},
        {"Fold=False TriFold=True", 2, false},
        {"Fold=False Booklet=True", 0, false},
        {"Fold=False TriFold=True Booklet=True", 2, true},
    };
    // The reverse flag is set for BiFoldNPages, SaddleStitch and a fallback fold, and only with
    // Booklet=True; it is never set for BiFoldInSide or ZFold. With Fold=False, the separate
    // BiFold and TriFold options choose the fold type.
    for (const Case &c : cases) {
        Resolved r = resolve(ppd, c.options);
        EXPECT_EQ(r.setting.fold_type, c.fold_type) << c.options;
        EXPECT_EQ(r.setting.is_make_additional_reverse, c.reverse) << c.options;
    }
}

TEST(OptionSetting, BackCoverAndFirstPage)
{
    Resolved r = resolve(generated_ppd("kest-lm8100.ppd"),
                         "BackCoverPrint=True PrintOnBackIn=True PrintOnBackOut=True Duplex=DuplexNoTumble "
                         "BackCoverSlot=Tray3 FirstPrint=True FirstSlot=Tray2 FirstMediaType=Heavy");
    EXPECT_TRUE(r.setting.is_back_cover_print);
    EXPECT_TRUE(r.setting.coverprint_back_in);
    EXPECT_TRUE(r.setting.coverprint_back_out);
    EXPECT_STREQ(r.setting.back_cover_inputslot, "Tray3");
    EXPECT_TRUE(r.setting.is_first_print);
    EXPECT_STREQ(r.setting.first_inputslot, "Tray2");
    EXPECT_STREQ(r.setting.first_mediatype, "Heavy");
    // The cover summary line shows the front flags as 0 because no front cover was asked for.
    EXPECT_NE(r.log.find("DEBUG: Velora option setting coverprint: 0 0 1 1\n"), std::string::npos);
}

TEST(OptionQueries, SelectedNeedsTheJobsOwnOptions)
{
    CaptureStderr();
    velora_option *o = init_velora_option(generated_ppd("kest-lx3100.ppd").c_str(), "");
    GetCapturedStderr();
    ASSERT_NE(o, nullptr);
    // Collate=True is marked as the PPD default, yet is_option_selected needs it among the job's
    // own options; is_collate still reports true.
    EXPECT_TRUE(ppdIsMarked(o->ppd, "Collate", "True"));
    EXPECT_FALSE(is_option_selected(o->ppd, o->num_options, o->options, "Collate", "True"));
    EXPECT_TRUE(is_collate(o));
    EXPECT_FALSE(is_no_collate(o));
    EXPECT_FALSE(is_manual_copies(o));
    EXPECT_TRUE(is_font_bold(o));
    EXPECT_TRUE(is_ppd_find_velora_support_option(o, option_collate));
    CaptureStderr();
    // Id 60 is outside the supported options, so the call returns false and logs exactly one line.
    EXPECT_FALSE(is_ppd_find_velora_support_option(o, 60));
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: Unsupport option 60.\n");
    EXPECT_STREQ(get_ppd_short_nickname(o), "Kest LX3100 Series");
    release_velora_option(o);

    cups_option_t *options = nullptr;
    int n = cupsParseOptions("Booklet=true", 0, &options);
    // Without a PPD only the options are searched. The match ignores case, and an empty choice or
    // name never matches.
    EXPECT_TRUE(is_option_selected(nullptr, n, options, "Booklet", "True"));
    EXPECT_FALSE(is_option_selected(nullptr, n, options, "Booklet", ""));
    EXPECT_FALSE(is_option_selected(nullptr, n, options, "", "True"));
    cupsFreeOptions(n, options);
}

TEST(OptionQueries, ValueBufferLimitsAreNotTruncation)
{
    cups_option_t *options = nullptr;
    int n = cupsParseOptions("MediaType=Transparency", 0, &options);
    char out[8];
    CaptureStderr();
    // The last argument is the longest value that may be copied, not counting the terminator, so
    // the buffer needs one more byte. Transparency is 12 bytes. With a limit of 7 the call returns
    // 0, leaves out empty and logs both lengths; with 12 it returns 12 and copies the whole word.
    EXPECT_EQ(get_option_value(nullptr, n, options, "MediaType", out, (int)sizeof out - 1), 0);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: Length of temp buffer is too long to copy to dest buffer. 12 7\n"),
              std::string::npos);
    EXPECT_STREQ(out, "");
    char exact[13];
    CaptureStderr();
    EXPECT_EQ(get_option_value(nullptr, n, options, "MediaType", exact, 12), 12);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: Get option value: MediaType Transparency (not mark).\n"),
              std::string::npos);
    EXPECT_STREQ(exact, "Transparency");
    cupsFreeOptions(n, options);
}

TEST(OptionQueries, VocabularyAndChoiceLists)
{
    EXPECT_STREQ(get_velora_support_option_name(option_suyuan_watermark), "TextWatermark");
    EXPECT_STREQ(get_velora_support_option_name(option_pinnum6), "PinNum6");
    EXPECT_STREQ(get_velora_support_attribution_name(attribution_cupsmanualcopies), "cupsManualCopies");
    CaptureStderr();
    // Unknown ids return null and log one line each.
    EXPECT_EQ(get_velora_support_attribution_name(4), nullptr);
    EXPECT_EQ(get_velora_support_option_name(-1), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: Unsupport attribution 4.\nDEBUG: Unsupport option -1.\n");

    int count = 0;
    // The counts are pinned so that a change to a choice list fails here.
    EXPECT_NE(get_option_choice_list(option_outputpagesize, &count), nullptr);
    EXPECT_EQ(count, 39);
    get_option_choice_list(option_inputslot, &count);
    EXPECT_EQ(count, 31);
    get_option_choice_list(option_mediatype, &count);
    EXPECT_EQ(count, 22);
    CaptureStderr();
    EXPECT_EQ(get_option_choice_list(option_scale, &count), nullptr);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: There is no choice list about option Scale.\n");

    // Name matching ignores case, so "a4" gives id 4. An unknown or a null name gives -1, and the
    // unknown one is logged.
    EXPECT_EQ(get_option_id("a4", option_pagesize), 4);
    EXPECT_EQ(get_option_id("8K", option_pagesize), 38);
    EXPECT_EQ(get_option_id("DuplexTumble", option_duplex), 2);
    EXPECT_EQ(get_option_id("NorvaManual", option_inputslot), 30);
    CaptureStderr();
    EXPECT_EQ(get_option_id("A7", option_pagesize), -1);
    EXPECT_EQ(get_option_id(nullptr, option_pagesize), -1);
    EXPECT_NE(GetCapturedStderr().find("DEBUG: Can not match option id(A7).\n"), std::string::npos);
}

TEST(OptionQueries, PageSizeOfTheQueuePpd)
{
    {
        // is_in_ppd_pagesize_list reads the queue PPD named by the PPD variable; ln6100 lists A5
        // but not A3.
        ScopedEnv ppd("PPD", generated_ppd("kest-ln6100.ppd").c_str());
        EXPECT_TRUE(is_in_ppd_pagesize_list("a5", option_pagesize));
        EXPECT_FALSE(is_in_ppd_pagesize_list("A3", option_pagesize));  // not a large-format model
        EXPECT_FALSE(is_in_ppd_pagesize_list("", option_pagesize));
    }
    ScopedEnv missing("PPD", "/nonexistent/queue.ppd");
    CaptureStderr();
    // When that PPD cannot be opened, every size is accepted and the failure is logged.
    EXPECT_TRUE(is_in_ppd_pagesize_list("A3", option_pagesize));
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: Can not open PPD file.\n");

    CaptureStderr();
    velora_option *o = init_velora_option(generated_ppd("kest-lf5100.ppd").c_str(), "PageSize=Custom.300x400");
    GetCapturedStderr();
    float width = 0, length = 0;
    // get_ppd_pagesize reports points, so A3 is 842 by 1191.
    EXPECT_TRUE(get_ppd_pagesize(o->ppd, "A3", &width, &length));
    EXPECT_FLOAT_EQ(width, 842);
    EXPECT_FLOAT_EQ(length, 1191);
    EXPECT_FALSE(get_ppd_pagesize(o->ppd, "Nonsense", &width, &length));
    char custom[64];
    // Read from the job options, the custom size keeps its dimensions; read as the marked PPD
    // choice, it is just Custom.
    EXPECT_TRUE(get_pagesize(o, get_cups_option, custom, 63));
    EXPECT_STREQ(custom, "Custom.300x400");
    EXPECT_TRUE(get_pagesize(o, get_ppd_marked_option, custom, 63));
    EXPECT_STREQ(custom, "Custom");
    release_velora_option(o);
}

TEST(RedBlackPrinterType, NicknameWhenTheSideChannelFails)
{
    // With no usable side channel the type comes from the PPD: lr2100, lr3300 and lr2600 give 1, 2
    // and 3, while the other PPDs tried and a null option give 4.
    NotASideChannel no_backend;
    struct Case {
        const char *ppd;
        int kind;
    } cases[] = {{"kest-lr2100.ppd", 1}, {"kest-lr3300.ppd", 2}, {"kest-lr2600.ppd", 3},
                 {"kest-lr2600-plus.ppd", 4}, {"kest-lx3100.ppd", 4}};
    for (const Case &c : cases) {
        CaptureStderr();
        velora_option *o = init_velora_option(generated_ppd(c.ppd).c_str(), "");
        EXPECT_EQ(get_redblack_printer_type(o), c.kind) << c.ppd;
        release_velora_option(o);
        GetCapturedStderr();
    }
    CaptureStderr();
    EXPECT_EQ(get_redblack_printer_type(nullptr), 4);
    GetCapturedStderr();
}

TEST(RedBlackPrinterType, DeviceIdWins)
{
    // A device ID returned by the backend decides the type, giving 0 even though this PPD alone
    // gives 2.
    SideChannelStub backend(CUPS_SC_STATUS_OK, "MFG:Kest;MDL:LR2100;CLS:PRINTER;COMMENT:RB1;");
    CaptureStderr();
    velora_option *o = init_velora_option(generated_ppd("kest-lr3300.ppd").c_str(), "");
    EXPECT_EQ(get_redblack_printer_type(o), 0);
    release_velora_option(o);
    GetCapturedStderr();
}

// Bad input: a clear log line and a defined result.
TEST(OptionBadInput, MissingOrBrokenPpd)
{
    TempDir dir;
    write_file(dir.file("garbage.ppd"), "this is not a PPD\n");
    mkdir(dir.file("folder.ppd").c_str(), 0755);
    // A missing file, a text file, a folder and an empty path each fail with status -1 and log
    // both lines.
    for (const std::string &path : {dir.file("missing.ppd"), dir.file("garbage.ppd"), dir.file("folder.ppd"),
                                    std::string()}) {
        Resolved r = resolve(path, "PageSize=A4");
        EXPECT_EQ(r.status, -1) << path;
        EXPECT_NE(r.log.find("DEBUG: Unable to open ppd file, the possible reason is that there is no PPD in the "
                             "environment variable.\n"),
                  std::string::npos);
        EXPECT_NE(r.log.find("DEBUG: PPD path does not exist in the command line(argv[5]).\n"), std::string::npos);
    }
    CaptureStderr();
    velora_option_setting s;
    // A null option or a null setting returns 1, not -1, and logs a null pointer error.
    EXPECT_EQ(get_velora_option_setting(nullptr, &s), 1);
    EXPECT_EQ(GetCapturedStderr(), "DEBUG: Null pointer error.\n");
    velora_option *o = init_velora_option(generated_ppd("kest-lx3100.ppd").c_str(), "");
    EXPECT_EQ(get_velora_option_setting(o, nullptr), 1);
    release_velora_option(o);
    release_velora_option(nullptr);
}

TEST(OptionBadInput, PpdNamedByTheJobOnlyFromPpdFolders)
{
    TempDir stage;
    // The variable moves the accepted PPD folder under the temporary stage, so the test can place
    // files both inside and outside it.
    ScopedEnv root("KEST_STAGING_ROOT", stage.path().c_str());
    const std::string folder = stage.path() + KEST_PPD_DIR;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(generated_ppd("kest-lx3100.ppd"), folder + "/kest-lx3100.ppd");
    std::filesystem::create_symlink(generated_ppd("kest-lx3100.ppd"), folder + "/link.ppd");
    std::filesystem::copy_file(generated_ppd("kest-lx3100.ppd"), stage.file("elsewhere.ppd"));

    // A ppd-file-path option naming a real file inside the folder loads that PPD.
    Resolved r = resolve("", "ppd-file-path=" + folder + "/kest-lx3100.ppd");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.log.find("DEBUG: Load PPD by command line.\n"), std::string::npos);

    // Each of these is refused with status -1: a file outside the folder, a symlink inside it that
    // points out, a path that climbs out with .., and a bare relative name.
    const std::string refused[] = {stage.file("elsewhere.ppd"), folder + "/link.ppd",
                                   folder + "/../../../../elsewhere.ppd", "kest-lx3100.ppd"};
    for (const std::string &path : refused) {
        r = resolve("", "ppd-file-path=" + path);
        EXPECT_EQ(r.status, -1) << path;
        EXPECT_NE(r.log.find("DEBUG: Unable to open PPD file, xlfilter will read the print options in the command "
                             "line.\n"),
                  std::string::npos)
            << path;
    }
}

TEST(OptionBadInput, OddOptionStrings)
{
    const std::string ppd = generated_ppd("kest-lx3100.ppd");
    struct Case {
        const char *options;
        const char *pagesize;
        int duplex;
    } cases[] = {
        {"", "A4", 0},
        {"Foo=Bar Unknown", "A4", 0},                              // unknown options are ignored
        {"Duplex=DuplexTumble Duplex=None", "A4", 0},              // the last of a repeated option holds
        {"PageSize= Duplex=", "A4", 0},                            // empty values keep the defaults
        {"=A5 ==== PageSize", "A4", 0},                            // malformed pieces
        {"PageSize=\"A5\" Duplex='DuplexNoTumble'", "A5", 2},      // quoted values
        {"PageSize=\"A5", "A5", 0},                                // unterminated quote ends the string
        {"PageSize=NotASize", "A4", 0},                            // unknown choice: default stays marked
        {"PageSize=Custom.100x100mm", "Custom.100x100mm", 0},
        {"duplex=duplextumble", "A4", 1},
    };
    // Every odd string still resolves with status 0; only the page size and duplex show which
    // pieces were read.
    for (const Case &c : cases) {
        Resolved r = resolve(ppd, c.options);
        ASSERT_EQ(r.status, 0) << c.options;
        EXPECT_STREQ(r.setting.pagesize, c.pagesize) << c.options;
        EXPECT_EQ(r.setting.duplex_type, c.duplex) << c.options;
    }
}

TEST(OptionBadInput, OverlongValuesAreRefusedNotCut)
{
    // A 70-digit custom size is too long for the value buffer. pagesize is left empty with a log
    // line rather than cut, and status stays 0.
    std::string custom = "PageSize=Custom." + std::string(70, '9') + "x100";
    Resolved r = resolve(generated_ppd("kest-lx3100.ppd"), custom);
    ASSERT_EQ(r.status, 0);
    EXPECT_STREQ(r.setting.pagesize, "");
    EXPECT_NE(r.log.find("DEBUG: Length of temp buffer is too long to copy to dest buffer."), std::string::npos);

    // A 5000-digit Scale and a 100000-byte Title still resolve, and the scale reads as 0.
    std::string huge = "Scale=" + std::string(5000, '1') + " Title=" + std::string(100000, 'x');
    r = resolve(generated_ppd("kest-lx3100.ppd"), huge);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.setting.scale_rate, 0.0f);
}

TEST(OptionBadInput, ControlBytesInOptionValuesAreNotLogLines)
{
    // The newline inside the quoted value becomes '?' in the option log line, so no line of the
    // log starts with PAGE:.
    Resolved r = resolve(generated_ppd("kest-lx3100.ppd"), "Note=\"a\nPAGE: 5 5\"");
    EXPECT_EQ(r.log.find("\nPAGE:"), std::string::npos);
    EXPECT_NE(r.log.find("DEBUG: Option <Note>=<a?PAGE: 5 5>.\n"), std::string::npos);
}
