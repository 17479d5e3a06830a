// The settings dialog on the offscreen platform: the choices follow the
// chosen scanner, the slider follows the colour mode, "done" stores.
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

#include <gtest/gtest.h>

#include "presets.h"
#include "settingdlg.h"
#include "uitext.h"
#include "uitranslation.h"

namespace {
QStringList Items(const QComboBox *pCombo)
{
    // Collects each entry's canonical text instead of its displayed text, so the lists compare
    // directly with GetString values.
    QStringList texts;
    for (int i = 0; i < pCombo->count(); ++i)
        texts << CanonicalText(pCombo, i);
    return texts;
}

QString T(int n)
{
    return GetString(n);
}
} // namespace

TEST(SettingDlgTest, ChoicesFollowTheScanner)
{
    // The dialog adjusts stored presets, so the list is reset to make this block start from
    // defaults.
    g_PreSetParaList = DefaultPresets();
    SettingDlg dlg;

    dlg.SetCurPreSet(QStringLiteral("Kest SC-210"), T(7));   // flatbed only
    EXPECT_EQ(Items(dlg.SourceCombo()), QStringList({T(11)}));
    EXPECT_EQ(CanonicalText(dlg.PaperCombo()), T(25));
    EXPECT_EQ(Items(dlg.DpiCombo()), QStringList({T(17), T(18), T(19), T(20), T(21)}));
    EXPECT_FALSE(Items(dlg.PreSetCombo()).contains(T(138)));
    // The stored preset was brought inside the scanner's abilities.
    EXPECT_EQ(dlg.GetPreSetPara(T(7)).strSource, T(11));

    // Reset again because the first scanner had already narrowed the stored preset to the flatbed.
    g_PreSetParaList = DefaultPresets();
    dlg.SetCurPreSet(QStringLiteral("Kest MF-318"), T(7));   // feeder, two-sided
    EXPECT_EQ(Items(dlg.SourceCombo()), QStringList({T(11), T(12), T(13)}));
    EXPECT_EQ(CanonicalText(dlg.SourceCombo()), T(12));
    EXPECT_EQ(Items(dlg.DpiCombo()), QStringList({T(17), T(18), T(19), T(20)}));
    EXPECT_FALSE(Items(dlg.PaperCombo()).contains(T(25)));
    // Switching the source rebuilds the other lists: the highest resolution and the paper size
    // come back.
    dlg.SourceCombo()->setCurrentIndex(0);                    // to the flatbed
    EXPECT_EQ(Items(dlg.DpiCombo()).last(), T(21));
    EXPECT_TRUE(Items(dlg.PaperCombo()).contains(T(25)));

    // Here the list is not reset, so this scanner starts from what the feeder scanner left.
    dlg.SetCurPreSet(QStringLiteral("Kest KB-530"), T(138));  // family 3 offers the card preset
    EXPECT_TRUE(Items(dlg.PreSetCombo()).contains(T(138)));
    EXPECT_EQ(Items(dlg.SourceCombo()), QStringList({T(141), T(12), T(38)}));
    EXPECT_EQ(CanonicalText(dlg.PaperCombo()), T(139));
}

TEST(SettingDlgTest, SliderFollowsTheColourAndDoneStores)
{
    g_PreSetParaList = DefaultPresets();
    SettingDlg dlg;
    dlg.SetCurPreSet(QStringLiteral("Kest MF-312"), T(8));
    // SelectCanonical fails when no entry has that text, which stops the test here.
    ASSERT_TRUE(SelectCanonical(dlg.ColorCombo(), T(16)));
    EXPECT_EQ(dlg.Slider()->minimum(), 0);
    EXPECT_EQ(dlg.Slider()->maximum(), 255);
    // In this colour mode the slider is a 0 to 255 value starting at 72, and the label shows the
    // raw number.
    EXPECT_EQ(dlg.Slider()->value(), 72);
    dlg.Slider()->setValue(99);
    EXPECT_EQ(dlg.GammaLabel()->text(), QStringLiteral("%1 99").arg(UiText(77)));
    ASSERT_TRUE(SelectCanonical(dlg.ColorCombo(), T(15)));
    EXPECT_EQ(dlg.Slider()->minimum(), 1);
    EXPECT_EQ(dlg.Slider()->maximum(), 99);
    // In the other mode the slider holds gamma times ten: 18 shows as "1.8".
    EXPECT_EQ(dlg.Slider()->value(), 18);
    EXPECT_EQ(dlg.GammaLabel()->text(), QStringLiteral("%1 1.8").arg(UiText(76)));
    ASSERT_TRUE(SelectCanonical(dlg.ColorCombo(), T(16)));
    ASSERT_TRUE(SelectCanonical(dlg.DpiCombo(), T(20)));

    // A built-in preset keeps its settings: the change goes to the custom one.
    const TPreSetPara general = dlg.GetPreSetPara(T(8));
    QSignalSpy selected(&dlg, &SettingDlg::SelectPreSet_sig);
    dlg.OnOK();
    ASSERT_EQ(selected.count(), 1);
    // Storing changes made to a built-in preset moves the selection to the custom one.
    EXPECT_EQ(selected.at(0).at(0).toString(), T(9));
    EXPECT_TRUE(SameSettings(dlg.GetPreSetPara(T(8)), general));
    const TPreSetPara stored = dlg.GetPreSetPara(T(9));
    EXPECT_EQ(stored.strColor, T(16));
    EXPECT_EQ(stored.strResolution, T(20));
    // The value of 99 set in the first mode survives the switch to the other mode and back.
    EXPECT_EQ(stored.nThreshold, 99);
    EXPECT_FALSE(stored.bSkipBlank);

    // The custom preset itself takes its changes.
    dlg.SetCurPreSet(QStringLiteral("Kest MF-312"), T(9));
    ASSERT_TRUE(SelectCanonical(dlg.DpiCombo(), T(18)));
    dlg.OnOK();
    // When the custom preset is already selected, storing keeps it selected and writes the change
    // to it.
    EXPECT_EQ(selected.last().at(0).toString(), T(9));
    EXPECT_EQ(dlg.GetPreSetPara(T(9)).strResolution, T(18));

    // Restore defaults shows the named preset's defaults without storing.
    dlg.SetCurPreSet(QStringLiteral("Kest MF-312"), T(9));
    dlg.OnCancel();
    EXPECT_EQ(CanonicalText(dlg.ColorCombo()), T(15));
    EXPECT_EQ(CanonicalText(dlg.DpiCombo()), T(19));
    // Restoring changes only what the dialog shows; the stored resolution is still the one saved
    // above.
    EXPECT_EQ(dlg.GetPreSetPara(T(9)).strResolution, T(18));
}
