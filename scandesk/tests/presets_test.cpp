// Preset rules: each scanner family's limits applied to stored presets, the
// choices offered per scanner, the defaults.
#include <gtest/gtest.h>

#include "presets.h"
#include "uitext.h"

namespace {
// Short form so the tables below read as UI text numbers.
QString T(int n)
{
    return GetString(n);
}

// Builds a stored preset from UI text numbers; the name is always text 9 and every field not set
// keeps its TPreSetPara default.
TPreSetPara Preset(int nSource, int nColor, int nDpi, int nArea, bool bLandscape = false)
{
    TPreSetPara para;
    para.strName = T(9);
    para.strSource = T(nSource);
    para.strColor = T(nColor);
    para.strResolution = T(nDpi);
    para.strArea = T(nArea);
    para.bLandscape = bLandscape;
    return para;
}
} // namespace

TEST(Presets, FamilyLimitsBringAStoredPresetInside)
{
    // UI texts: sources 11 flatbed, 12 feeder, 13 two-sided feeder; colours
    // 14, 15, 16; dpi 17 (75), 19 (300), 20 (600), 21 (1200), 128 (400);
    // areas 22 A4, 25 whole flatbed, 27 Legal, 29 A6, 129 A3, 139 auto.
    const struct {
        const char *pszModel;
        int nFlatbedType;
        TPreSetPara in;
        int nSource, nDpi, nArea;
        // bChanged is what CheckPreSet returns, true when any field had to be moved inside the
        // scanner's limits.
        bool bLandscape, bChanged;
    } cases[] = {
        {"Kest SC-210", 0, Preset(12, 14, 19, 22), 11, 19, 25, false, true},        // flatbed only
        {"Kest MF-925", 0, Preset(13, 14, 19, 29), 12, 19, 22, false, true},        // one-sided feeder
        {"Kest KB-530", 0, Preset(13, 14, 19, 22), 12, 19, 22, false, true},        // manual duplex, not two-sided
        {"Kest MF-318", 0, Preset(11, 14, 20, 27), 11, 20, 22, false, true},        // no Legal on the flatbed
        {"Kest MF-312", 0, Preset(11, 14, 19, 29), 11, 19, 29, false, false},       // A6 capable
        {"Kest MF-318", 0, Preset(13, 14, 19, 29), 13, 19, 22, false, true},        // no A6
        {"Kest MF-318", 0, Preset(12, 14, 19, 129, true), 12, 19, 22, false, true}, // no A3
        {"Kest LX-420", 0, Preset(11, 14, 20, 22), 11, 128, 22, false, true},       // family 2
        {"Kest LX-460C", 0, Preset(11, 14, 21, 22), 11, 128, 22, false, true},      // family 6
        {"Kest LX-440C", 0, Preset(11, 14, 21, 22), 11, 20, 22, false, true},       // family 4
        {"Kest LX-450C", 0, Preset(12, 15, 20, 27), 12, 19, 27, false, true},       // no 600 dpi with Legal
        {"Kest LX-450C", 0, Preset(12, 15, 20, 22), 12, 20, 22, false, false},
        {"Kest MF-715", 0, Preset(11, 14, 21, 25), 11, 21, 25, false, false},       // family 7 flatbed
        {"Kest MF-715", 0, Preset(12, 14, 17, 25), 12, 19, 22, false, true},        // family 7 feeder
        {"Kest FA-830", 0, Preset(11, 14, 21, 129, true), 11, 19, 129, false, true}, // family 8
        {"Kest KB-530", 0, Preset(11, 15, 19, 25), 12, 19, 139, false, true},       // no flatbed
        {"Kest KB-530", 3, Preset(11, 15, 19, 25), 11, 19, 139, false, true},       // A3 flatbed
        {"Kest MF-1020", 0, Preset(12, 15, 19, 139), 12, 19, 22, false, true},      // no auto-detect
        {"Kest JT-1140", 0, Preset(12, 14, 20, 129, true), 12, 20, 129, true, false}, // A3, landscape kept
        {"Kest JT-1140", 0, Preset(12, 14, 20, 29), 12, 20, 22, false, true},       // no A6
        {"Not In Table", 0, Preset(13, 14, 19, 129), 12, 19, 22, false, true},      // counts as family 1
    };
    for (const auto &c : cases) {
        // A copy, so the table entry stays intact for the failure message.
        TPreSetPara para = c.in;
        // The flatbed type is 0 in most cases; 3 gives the auto-source scanner an A3 flatbed.
        // CheckPreSet edits para in place.
        const bool bChanged = CheckPreSet(GetScannerAbility(QString::fromUtf8(c.pszModel), c.nFlatbedType), para);
        const std::string strCase = std::string(c.pszModel) + " " + c.in.strSource.toStdString() + " " +
                                    c.in.strResolution.toStdString() + " " + c.in.strArea.toStdString();
        EXPECT_EQ(para.strSource, T(c.nSource)) << strCase;
        EXPECT_EQ(para.strResolution, T(c.nDpi)) << strCase;
        EXPECT_EQ(para.strArea, T(c.nArea)) << strCase;
        // Landscape survives only where the A3 area is kept on the scanner that allows it; when
        // the area falls back to A4, and even in the family-8 case that keeps A3, it is cleared.
        EXPECT_EQ(para.bLandscape, c.bLandscape) << strCase;
        EXPECT_EQ(bChanged, c.bChanged) << strCase;
        // Colour is never changed by any case; the limits act on source, resolution, area and
        // landscape only.
        EXPECT_EQ(para.strColor, c.in.strColor) << strCase;
    }
}

TEST(Presets, OfferedChoicesFollowTheScanner)
{
    const TScannerAbility flatbedOnly = GetScannerAbility(QStringLiteral("Kest SC-210"));
    // A flatbed-only scanner offers the flatbed source and nothing else.
    EXPECT_EQ(OfferedSources(flatbedOnly), QStringList({T(11)}));
    EXPECT_EQ(OfferedSources(GetScannerAbility(QStringLiteral("Kest MF-318"))), QStringList({T(11), T(12), T(13)}));
    // Flatbed type 3 inserts the flatbed source right after 141 and leaves the order of the rest
    // alone.
    EXPECT_EQ(OfferedSources(GetScannerAbility(QStringLiteral("Kest KB-530"))), QStringList({T(141), T(12), T(38)}));
    EXPECT_EQ(OfferedSources(GetScannerAbility(QStringLiteral("Kest KB-530"), 3)),
              QStringList({T(141), T(11), T(12), T(38)}));

    const TScannerAbility a6a3 = GetScannerAbility(QStringLiteral("Kest JT-1140"));   // A3, no A6
    // The area list follows the source: the flatbed keeps 25 (whole flatbed), the feeder drops it
    // and adds 27 (Legal) and 28; A3 is offered on both and A6 on neither.
    EXPECT_EQ(OfferedAreas(a6a3, T(11)), QStringList({T(22), T(23), T(129), T(24), T(25), T(26)}));
    EXPECT_EQ(OfferedAreas(a6a3, T(12)), QStringList({T(22), T(23), T(129), T(24), T(26), T(27), T(28)}));
    // With an A3 flatbed, auto (139) comes first, then A3.
    EXPECT_EQ(OfferedAreas(GetScannerAbility(QStringLiteral("Kest KB-530"), 3), T(11)).mid(0, 2),
              QStringList({T(139), T(129)}));

    const TScannerAbility m = GetScannerAbility(QStringLiteral("Kest MF-318"));
    // The top resolution falls with the source: 21 (1200) on the flatbed, 20 (600) on the feeder,
    // 19 (300) on the two-sided feeder.
    EXPECT_EQ(OfferedResolutions(m, T(11), T(14), T(22)), QStringList({T(17), T(18), T(19), T(20), T(21)}));
    EXPECT_EQ(OfferedResolutions(m, T(12), T(14), T(22)), QStringList({T(17), T(18), T(19), T(20)}));
    EXPECT_EQ(OfferedResolutions(m, T(13), T(14), T(22)), QStringList({T(17), T(18), T(19)}));
    const TScannerAbility k = GetScannerAbility(QStringLiteral("Kest KB-530"));
    // For the two-sided feeder the colour choice matters: with colour 14 the list stops at 19,
    // with colour 16 it reaches 21.
    EXPECT_EQ(OfferedResolutions(k, T(13), T(14), T(139)), QStringList({T(17), T(18), T(19)}));
    EXPECT_EQ(OfferedResolutions(k, T(13), T(16), T(139)), QStringList({T(17), T(18), T(19), T(20), T(21)}));
    EXPECT_EQ(OfferedResolutions(k, T(12), T(14), T(139)), QStringList({T(17), T(18), T(19), T(20)}));

    // The current value is kept if it is offered; otherwise the first offered fallback wins: 129
    // is not in {22, 25}, and the fallbacks 25 then 22 give 25.
    EXPECT_EQ(KeepOffered({T(22), T(25)}, T(129), {T(25), T(22)}), T(25));
    EXPECT_EQ(KeepOffered({T(22), T(23)}, T(23), {T(25), T(22)}), T(23));
}

TEST(Presets, DefaultsAndRestore)
{
    // Six defaults; the first is named text 5 and the last uses the auto area, and all of them
    // share gamma 18 and threshold 72.
    const QList<TPreSetPara> presets = DefaultPresets();
    ASSERT_EQ(presets.size(), 6);
    EXPECT_EQ(presets[0].strName, T(5));
    EXPECT_EQ(presets[5].strArea, T(139));
    for (const TPreSetPara &para : presets) {
        EXPECT_EQ(para.nGamma, 18);
        EXPECT_EQ(para.nThreshold, 72);
    }

    // A model outside the table gets 18 and 72, the same as the defaults above.
    const struct { const char *pszModel; int nGamma, nThreshold; } thresholds[] = {
        {"Not In Table", 18, 72}, {"Kest LX-420", 18, 180}, {"Kest MF-715", 10, 180},
        {"Kest MF-925", 10, 72}, {"Kest JT-1150", 10, 72}, {"Kest MF-1020", 18, 72}, {"Kest MF-1025", 10, 170},
    };
    for (const auto &c : thresholds) {
        // Both start at 0, so the expected values can only come from the call.
        int nGamma = 0, nThreshold = 0;
        ScannerDefaultThreshold(GetScannerAbility(QString::fromUtf8(c.pszModel)), nGamma, nThreshold);
        EXPECT_EQ(nGamma, c.nGamma) << c.pszModel;
        EXPECT_EQ(nThreshold, c.nThreshold) << c.pszModel;
    }

    // Every field differs from the expected defaults, so each check below proves a reset; the name
    // set to text 8 is not checked.
    TPreSetPara para = Preset(13, 16, 21, 129, true);
    para.strName = T(8);
    para.bSkipBlank = true;
    // For the auto-source scanner the defaults are feeder source, colour 15, 300 dpi and the auto
    // area, with landscape and skip-blank off.
    RestoreDefaultPreset(GetScannerAbility(QStringLiteral("Kest KB-530")), para);
    EXPECT_EQ(para.strSource, T(12));
    EXPECT_EQ(para.strColor, T(15));
    EXPECT_EQ(para.strResolution, T(19));
    EXPECT_EQ(para.strArea, T(139));
    EXPECT_FALSE(para.bLandscape || para.bSkipBlank);
}
