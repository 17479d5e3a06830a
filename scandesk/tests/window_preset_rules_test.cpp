// The top pane's preset rules, offscreen: a family-3 scanner is asked for its
// flatbed before the preset editor checks a preset, the editor offers
// neither the landscape nor the flip-back box, preset changes are in
// "Config.dat" at once, changes to a built-in preset are kept as the custom
// one, and choosing a scanner brings every preset inside its offers.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>

#include <memory>

#include "configfile.h"
#include "mainwindow.h"
#include "presets.h"
#include "scanner_sim.h"
#include "settingdlg.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "usbtransport.h"
#include "window_support.h"

namespace {

using WindowPresetRulesTest = WindowFixture;

QStringList Items(const QComboBox *pCombo)
{
    QStringList texts;
    for (int i = 0; i < pCombo->count(); ++i)
        texts << CanonicalText(pCombo, i);
    return texts;
}

// Chooses "edit..." in the preset combo; fn sees the settings dialog while
// it is open, which is then closed with "done".
void EditPresets(MainWindow &window, const std::function<void(SettingDlg &)> &fn)
{
    SettingDlg *pDialog = window.Top()->Settings();
    QTimer::singleShot(0, pDialog, [=] {
        fn(*pDialog);
        pDialog->OnOK();
    });
    ASSERT_TRUE(SelectCanonical(window.Top()->PreSetCombo(), GetString(10)));
}

TEST_F(WindowPresetRulesTest, Family3FlatbedIsAskedBeforeThePresetEditorChecks)
{
    // A family-3 scanner on USB whose flatbed is an A3 one.
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.strModel = "Kest KB-530";
    options.nFamily = 3;
    options.bUsb = true;
    options.play.nFlatbedType = 3;
    ScannerSim sim(options);
    std::string strError;
    ASSERT_TRUE(sim.Start(strError)) << strError;
    qputenv(kUsbSocketEnv, QByteArrayLiteral("127.0.0.1:") + QByteArray::number(sim.TcpPort()));

    MainWindow &window = Open();
    window.Top()->SelectScanner(QStringLiteral("Kest KB-530"), QStringLiteral("USB"));
    ASSERT_EQ(window.Top()->CurPreSet(), GetString(5));   // photos: flatbed
    QStringList sources, areas;
    EditPresets(window, [&](SettingDlg &dialog) {
        sources = Items(dialog.SourceCombo());
        areas = Items(dialog.PaperCombo());
        EXPECT_EQ(CanonicalText(dialog.SourceCombo()), GetString(11));
    });
    qunsetenv(kUsbSocketEnv);
    // The device's answer reached the editor: the flatbed and its A3 are offered.
    EXPECT_TRUE(sources.contains(GetString(11))) << sources.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(areas.contains(GetString(129))) << areas.join(QLatin1Char(' ')).toStdString();
    // The stored preset stayed a flatbed preset.
    EXPECT_EQ(window.Top()->Settings()->GetPreSetPara(GetString(5)).strSource, GetString(11));
}

TEST_F(WindowPresetRulesTest, NeitherLandscapeNorFlipBackIsOffered)
{
    g_PreSetParaList = DefaultPresets();
    g_PreSetParaList[3].strSource = GetString(13);   // general use, two-sided
    SettingDlg dialog;
    for (const char *pszModel : {"Kest FA-830", "Kest JT-1140", "Kest MF-318"}) {
        dialog.SetCurPreSet(QString::fromLatin1(pszModel), GetString(8));
        dialog.show();
        for (int nText : {126, 298}) {
            for (QCheckBox *pBox : dialog.findChildren<QCheckBox *>()) {
                if (pBox->text() == UiText(nText)) {
                    EXPECT_FALSE(pBox->isVisible()) << pszModel << " " << nText;
                }
            }
        }
        dialog.hide();
    }
}

TEST_F(WindowPresetRulesTest, PresetChangesAreWrittenAtOnceAndBuiltInsKeepTheirSettings)
{
    MainWindow &window = Open();
    window.Top()->SelectScanner(QStringLiteral("Kest MF-312"), QStringLiteral("10.1.2.3"));
    const TPreSetPara general = window.Top()->Settings()->GetPreSetPara(GetString(8));
    EditPresets(window, [](SettingDlg &dialog) {
        ASSERT_TRUE(SelectCanonical(dialog.PreSetCombo(), GetString(8)));
        ASSERT_TRUE(SelectCanonical(dialog.DpiCombo(), GetString(18)));
    });
    // No close: "Config.dat" already holds the edit, kept as the custom
    // preset (the general-use one is as it was), and the chosen preset.
    TConfigData data;
    ASSERT_TRUE(ReadConfigFile(TopWidget::ConfigPath(), data));
    EXPECT_EQ(data.strPreSet, GetString(9));
    ASSERT_EQ(data.presets.size(), 6);
    EXPECT_EQ(data.presets[3].strName, GetString(8));
    EXPECT_TRUE(SameSettings(data.presets[3], general));
    EXPECT_EQ(data.presets[4].strName, GetString(9));
    EXPECT_EQ(data.presets[4].strSource, general.strSource);
    EXPECT_EQ(data.presets[4].strResolution, GetString(18));
    EXPECT_EQ(data.strScanner, QStringLiteral("Kest MF-312"));
    EXPECT_EQ(window.Top()->CurPreSet(), GetString(9));

    ASSERT_TRUE(SelectCanonical(window.Top()->PreSetCombo(), GetString(7)));
    ASSERT_TRUE(ReadConfigFile(TopWidget::ConfigPath(), data));
    EXPECT_EQ(data.strPreSet, GetString(7));
}

} // namespace

TEST_F(WindowPresetRulesTest, ChoosingAScannerBringsEveryPresetInsideItsOffers)
{
    MainWindow &window = Open();
    g_PreSetParaList[3].strSource = GetString(13);   // general use, two-sided
    // A scanner with a feeder that scans one side only.
    window.Top()->SelectScanner(QStringLiteral("Kest MF-925"), QStringLiteral("10.1.2.3"));
    const TScannerAbility ability = GetScannerAbility(QStringLiteral("Kest MF-925"));
    for (const TPreSetPara &para : g_PreSetParaList)
        EXPECT_TRUE(IsOffered(ability, para)) << para.strName.toStdString();
    EXPECT_EQ(g_PreSetParaList[3].strSource, GetString(12));
    TConfigData data;
    ASSERT_TRUE(ReadConfigFile(TopWidget::ConfigPath(), data));
    EXPECT_EQ(data.presets[3].strSource, GetString(12));
}
