/*
 * Edits one scan preset in a modal dialog with combos for preset, source, colour, resolution and
 * paper, a gamma or threshold slider and option boxes. SetCurPreSet loads the scanner's ability
 * and the preset names, then ShowPreset fills every control from the working copy m_cur, offering
 * only what the ability allows. Combo changes reach the SelectChange_ slots as canonical texts
 * through ConnectCombo; these update m_cur and rebuild the resolution and paper lists that depend
 * on it. OnOK writes the edits into g_PreSetParaList, moving a changed built-in preset into the
 * custom one, and emits the chosen name; the restore button resets the shown values to defaults.
 */
#include "settingdlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>

#include "uitext.h"
#include "uitranslation.h"

namespace {
// Compares with the canonical string of the given number, not with the translated text the combos
// show.
bool IsText(const QString &strText, int nRow)
{
    return strText == GetString(nRow);
}
} // namespace

SettingDlg::SettingDlg(QWidget *parent)
    : QDialog(parent),
      m_pComboPreSet(new QComboBox(this)),
      m_pComboSource(new QComboBox(this)),
      m_pComboColor(new QComboBox(this)),
      m_pComboDpi(new QComboBox(this)),
      m_pComboPaper(new QComboBox(this)),
      m_pGammaLabel(new QLabel(this)),
      m_pMinLabel(new QLabel(this)),
      m_pMaxLabel(new QLabel(this)),
      m_pSlider(new QSlider(Qt::Horizontal, this)),
      m_pRadioGroup(new QButtonGroup(this)),
      m_pLinearRadio(new QRadioButton(this)),
      m_pHalftoneRadio(new QRadioButton(UiText(206), this)),
      m_pLandscape(new QCheckBox(UiText(126), this)),
      m_pSkipBlank(new QCheckBox(UiText(204), this)),
      m_pFlipBack(new QCheckBox(UiText(298), this)),
      m_pRestore(new QPushButton(UiText(148), this)),
      m_pDone(new QPushButton(UiText(37), this))
{
    setModal(true);
    setFixedSize(480, 400);
    setWindowTitle(UiText(34));
    auto *pLayout = new QGridLayout(this);
    pLayout->setContentsMargins(30, 20, 30, 20);
    pLayout->setHorizontalSpacing(12);
    pLayout->setVerticalSpacing(6);
    // Rows 0 to 4 pair a caption with a combo that spans columns 1 and 2; the gamma row, the
    // slider row and the three boxes follow, with the buttons on row 10.
    const struct { int nCaption; QComboBox *pCombo; } rows[] = {
        {1, m_pComboPreSet}, {30, m_pComboSource}, {31, m_pComboColor}, {32, m_pComboDpi}, {33, m_pComboPaper},
    };
    int nRow = 0;
    for (const auto &row : rows) {
        pLayout->addWidget(new QLabel(UiText(row.nCaption), this), nRow, 0);
        pLayout->addWidget(row.pCombo, nRow++, 1, 1, 2);
    }
    // Ids 0 and 1 in an exclusive group, so exactly one radio is checked.
    m_pRadioGroup->addButton(m_pLinearRadio, 0);
    m_pRadioGroup->addButton(m_pHalftoneRadio, 1);
    m_pLinearRadio->setChecked(true);
    auto *pRadios = new QHBoxLayout;
    pRadios->addWidget(m_pLinearRadio);
    pRadios->addWidget(m_pHalftoneRadio);
    pLayout->addWidget(m_pGammaLabel, nRow, 0);
    pLayout->addLayout(pRadios, nRow++, 1, 1, 2);
    pLayout->addWidget(m_pMinLabel, nRow, 0, Qt::AlignRight);
    pLayout->addWidget(m_pSlider, nRow, 1);
    pLayout->addWidget(m_pMaxLabel, nRow++, 2);
    pLayout->addWidget(m_pLandscape, nRow++, 0, 1, 3);
    pLayout->addWidget(m_pSkipBlank, nRow++, 0, 1, 3);
    pLayout->addWidget(m_pFlipBack, nRow++, 0, 1, 3);
    pLayout->addWidget(m_pRestore, nRow, 0);
    pLayout->addWidget(m_pDone, nRow, 2);
    // Neither box is offered: a ticked landscape would mostly be cleared by
    // the check before each scan, and "done" stores flip back as off.
    m_pLandscape->hide();
    m_pFlipBack->hide();

    ConnectCombo(m_pComboPreSet, &SettingDlg::SelectChange_ComboPreSet);
    ConnectCombo(m_pComboSource, &SettingDlg::SelectChange_ComboSource);
    ConnectCombo(m_pComboColor, &SettingDlg::SelectChange_ComboColor);
    ConnectCombo(m_pComboDpi, &SettingDlg::SelectChange_ComboDpi);
    ConnectCombo(m_pComboPaper, &SettingDlg::SelectChange_ComboPaper);
    connect(m_pSlider, &QSlider::valueChanged, this, &SettingDlg::valueChanged_Slider);
    connect(m_pLinearRadio, &QRadioButton::toggled, this, &SettingDlg::LinearRadioChecked);
    connect(m_pHalftoneRadio, &QRadioButton::toggled, this, &SettingDlg::HalftoneRadioChecked);
    connect(m_pDone, &QPushButton::clicked, this, &SettingDlg::OnOK);
    // The restore button runs OnCancel, which resets the shown values and leaves the dialog open.
    connect(m_pRestore, &QPushButton::clicked, this, &SettingDlg::OnCancel);
}

void SettingDlg::ConnectCombo(QComboBox *pCombo, void (SettingDlg::*slot)(const QString &))
{
    // The slots take the canonical text, whatever language the combo shows.
    connect(pCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, pCombo, slot](int nIndex) {
        // A cleared combo reports index -1, which is skipped so the slots never get an empty
        // choice.
        if (nIndex >= 0)
            (this->*slot)(CanonicalText(pCombo, nIndex));
    });
}

void SettingDlg::initDefaultThreshold(const QString &strScanner)
{
    const TScannerAbility ability = GetScannerAbility(strScanner);
    for (TPreSetPara &para : g_PreSetParaList)
        ScannerDefaultThreshold(ability, para.nGamma, para.nThreshold);
}

bool SettingDlg::CheckPreSet(const QString &strScanner, const QString &strPreSet)
{
    // An unknown preset name changes nothing and returns false.
    const int nIndex = FindPreSet(strPreSet);
    if (nIndex < 0)
        return false;
    // Works on a copy that is written back only when ::CheckPreSet accepts it, so a rejected
    // preset stays as it was.
    TPreSetPara para = g_PreSetParaList[nIndex];
    if (!::CheckPreSet(GetScannerAbility(strScanner, m_nFlatbedType), para))
        return false;
    g_PreSetParaList[nIndex] = para;
    return true;
}

TPreSetPara SettingDlg::GetPreSetPara(const QString &strName) const
{
    const int nIndex = FindPreSet(strName);
    // An unknown name gives a default-constructed preset.
    return nIndex < 0 ? TPreSetPara() : g_PreSetParaList[nIndex];
}

void SettingDlg::SetCurPreSet(const QString &strScanner, const QString &strPreSet)
{
    // m_ability is cached here and read by every later slot, so this must run before the dialog is
    // used.
    m_ability = GetScannerAbility(strScanner, m_nFlatbedType);
    QStringList names;
    for (const TPreSetPara &para : g_PreSetParaList)
        if (m_ability.nFamily == 3 || !IsText(para.strName, 138))
            names << para.strName;
    {
        // Signals are blocked while the list is refilled, so the preset slot runs once, by the
        // explicit call below, even when the index does not change.
        const QSignalBlocker blocker(m_pComboPreSet);
        SetCanonicalItems(m_pComboPreSet, names);
        SelectCanonical(m_pComboPreSet, strPreSet);
    }
    SelectChange_ComboPreSet(CanonicalText(m_pComboPreSet));
}

void SettingDlg::SelectChange_ComboPreSet(const QString &strName)
{
    CheckPreSet(m_ability.strModel, strName);
    ShowPreset(GetPreSetPara(strName));
}

void SettingDlg::ShowPreset(const TPreSetPara &para)
{
    // m_cur holds the edits until OnOK copies them out; g_PreSetParaList is not touched here.
    m_cur = para;
    {
        // Blocked so the source and colour slots do not rebuild lists mid-refill; the dependent
        // lists are rebuilt below instead.
        const QSignalBlocker sourceBlocker(m_pComboSource);
        const QSignalBlocker colorBlocker(m_pComboColor);
        const QStringList sources = OfferedSources(m_ability);
        SetCanonicalItems(m_pComboSource, sources);
        // m_cur takes whatever KeepOffered returns, and the combo selects that, so m_cur and the
        // display agree.
        m_cur.strSource = KeepOffered(sources, m_cur.strSource, {});
        SelectCanonical(m_pComboSource, m_cur.strSource);
        const QStringList colors = OfferedColors();
        SetCanonicalItems(m_pComboColor, colors);
        m_cur.strColor = KeepOffered(colors, m_cur.strColor, {});
        SelectCanonical(m_pComboColor, m_cur.strColor);
    }
    // Resolution comes after source and colour because its list depends on them; the paper slot
    // below may rebuild it again once the area is settled.
    InitDpiPara();
    InitPaperPara();
    m_pLandscape->setChecked(m_cur.bLandscape);
    m_pSkipBlank->setVisible(m_ability.bSkipBlank);
    m_pSkipBlank->setChecked(m_cur.bSkipBlank);
    // Called directly because the blockers kept the signals from running them; they apply the
    // skip-blank and landscape rules.
    SelectChange_ComboDpi(m_cur.strResolution);
    SelectChange_ComboPaper(m_cur.strArea);
    m_pFlipBack->setChecked(m_cur.bFlipBack);
    // Halftone shows as checked only when the scanner offers it, and the linear radio takes the
    // opposite state.
    m_pHalftoneRadio->setChecked(m_ability.bHalftone && m_cur.bHalftone);
    m_pLinearRadio->setChecked(!m_pHalftoneRadio->isChecked());
    SetGammaOrThreshold(m_cur.strColor, m_cur.nGamma, m_cur.nThreshold);
}

void SettingDlg::InitDpiPara()
{
    const QSignalBlocker blocker(m_pComboDpi);
    // The offered resolutions depend on source, colour and paper; text 19 is the fallback.
    const QStringList dpis = OfferedResolutions(m_ability, m_cur.strSource, m_cur.strColor, m_cur.strArea);
    SetCanonicalItems(m_pComboDpi, dpis);
    m_cur.strResolution = KeepOffered(dpis, m_cur.strResolution, {GetString(19)});
    SelectCanonical(m_pComboDpi, m_cur.strResolution);
}

void SettingDlg::InitPaperPara()
{
    const QSignalBlocker blocker(m_pComboPaper);
    const QStringList areas = OfferedAreas(m_ability, m_cur.strSource);
    SetCanonicalItems(m_pComboPaper, areas);
    // For source text 11 the fallback areas are text 25 then text 22; for any other source only
    // text 22.
    const QStringList fallbacks = IsText(m_cur.strSource, 11) ? QStringList{GetString(25), GetString(22)}
                                                              : QStringList{GetString(22)};
    m_cur.strArea = KeepOffered(areas, m_cur.strArea, fallbacks);
    SelectCanonical(m_pComboPaper, m_cur.strArea);
}

void SettingDlg::SelectChange_ComboSource(const QString &strSource)
{
    m_cur.strSource = strSource;
    InitDpiPara();
    InitPaperPara();
    // The paper slot reapplies the landscape rule and, for paper-dependent scanners, rebuilds the
    // resolutions.
    SelectChange_ComboPaper(m_cur.strArea);
}

void SettingDlg::SelectChange_ComboColor(const QString &strColor)
{
    m_cur.strColor = strColor;
    SetGammaOrThreshold(strColor, m_cur.nGamma, m_cur.nThreshold);
    // Only family 3 scanners rebuild the resolutions when the colour changes.
    if (m_ability.nFamily == 3)
        InitDpiPara();
}

void SettingDlg::SelectChange_ComboDpi(const QString &strDpi)
{
    m_cur.strResolution = strDpi;
    // For a scanner with bNoBlankAt1200, resolution text 21 unticks and disables skip-blank;
    // another resolution enables it again but does not re-tick it.
    const bool bBlocked = m_ability.bNoBlankAt1200 && IsText(strDpi, 21);
    if (bBlocked)
        m_pSkipBlank->setChecked(false);
    m_pSkipBlank->setEnabled(!bBlocked);
}

void SettingDlg::SelectChange_ComboPaper(const QString &strPaper)
{
    m_cur.strArea = strPaper;
    // Where landscape is not allowed for this paper it is unticked and disabled.
    const bool bAllowed = LandscapeAllowed(m_ability, strPaper);
    if (!bAllowed)
        m_pLandscape->setChecked(false);
    m_pLandscape->setEnabled(bAllowed);
    if (m_ability.bPaperDependentDpi)
        InitDpiPara();
}

void SettingDlg::SetGammaOrThreshold(const QString &strColor, int nGamma, int nThreshold)
{
    m_cur.nGamma = nGamma;
    m_cur.nThreshold = nThreshold;
    // Blocked so setRange and setValue, which may clamp the value, do not call
    // valueChanged_Slider.
    const QSignalBlocker blocker(m_pSlider);
    // Colour text 16 uses a threshold from 0 to 255; every other colour uses gamma.
    if (IsText(strColor, 16)) {
        const QString strLabel = QStringLiteral("%1 %2").arg(UiText(77)).arg(nThreshold);
        m_pMinLabel->setText(QStringLiteral("0"));
        m_pMaxLabel->setText(QStringLiteral("255"));
        m_pSlider->setRange(0, 255);
        m_pSlider->setValue(nThreshold);
        // With the halftone choice the linear radio carries the label.
        m_pLinearRadio->setVisible(m_ability.bHalftone);
        m_pHalftoneRadio->setVisible(m_ability.bHalftone);
        m_pGammaLabel->setVisible(!m_ability.bHalftone);
        m_pLinearRadio->setText(strLabel);
        m_pGammaLabel->setText(strLabel);
        if (!m_ability.bHalftone)
            m_pLinearRadio->setChecked(true);
        // The threshold slider works only while the linear radio is checked.
        m_pSlider->setEnabled(m_pLinearRadio->isChecked());
    } else {
        // Gamma is kept in tenths: 22 shows as 2.2, and the range 1 to 99 shows as 0.1 to 9.9.
        m_pGammaLabel->setText(QStringLiteral("%1 %2").arg(UiText(76)).arg(nGamma / 10.0, 0, 'f', 1));
        m_pMinLabel->setText(QStringLiteral("0.1"));
        m_pMaxLabel->setText(QStringLiteral("9.9"));
        m_pSlider->setRange(1, 99);
        m_pSlider->setValue(nGamma);
        m_pSlider->setEnabled(true);
        m_pLinearRadio->hide();
        m_pHalftoneRadio->hide();
        m_pGammaLabel->show();
    }
}

void SettingDlg::valueChanged_Slider(int nValue)
{
    // The slider value goes to the threshold or the gamma depending on the current colour,
    // matching the mode SetGammaOrThreshold set.
    if (IsText(m_cur.strColor, 16)) {
        m_cur.nThreshold = nValue;
        const QString strLabel = QStringLiteral("%1 %2").arg(UiText(77)).arg(nValue);
        m_pGammaLabel->setText(strLabel);
        m_pLinearRadio->setText(strLabel);
    } else {
        m_cur.nGamma = nValue;
        m_pGammaLabel->setText(QStringLiteral("%1 %2").arg(UiText(76)).arg(nValue / 10.0, 0, 'f', 1));
    }
}

void SettingDlg::LinearRadioChecked(bool bChecked)
{
    if (IsText(m_cur.strColor, 16))
        m_pSlider->setEnabled(bChecked);
}

void SettingDlg::HalftoneRadioChecked(bool bChecked)
{
    m_cur.bHalftone = bChecked;
}

void SettingDlg::OnOK()
{
    const QString strName = CanonicalText(m_pComboPreSet);
    const int nIndex = FindPreSet(strName);
    // A name not in the list is emitted as it is and nothing is stored.
    if (nIndex < 0) {
        emit SelectPreSet_sig(strName);
        accept();
        return;
    }
    // Starts from the stored preset and overlays the shown controls, taking gamma and threshold
    // from m_cur, which the slider updates.
    TPreSetPara edited = g_PreSetParaList[nIndex];
    edited.strSource = CanonicalText(m_pComboSource);
    edited.strColor = CanonicalText(m_pComboColor);
    edited.strResolution = CanonicalText(m_pComboDpi);
    edited.strArea = CanonicalText(m_pComboPaper);
    edited.nGamma = m_cur.nGamma;
    edited.nThreshold = m_cur.nThreshold;
    edited.bLandscape = m_pLandscape->isChecked();
    // Options the scanner does not offer are stored as off, and so is flip back while its box is
    // hidden.
    edited.bSkipBlank = m_ability.bSkipBlank && m_pSkipBlank->isChecked();
    edited.bHalftone = m_ability.bHalftone && m_pHalftoneRadio->isChecked();
    edited.bFlipBack = !m_pFlipBack->isHidden() && m_pFlipBack->isChecked();
    // A built-in preset keeps what its name promises: changes to it are kept
    // as the custom preset, which becomes the current one.
    int nTarget = nIndex;
    const int nCustom = FindPreSet(GetString(9));
    // Editing a built-in preset stores the result in the custom preset (text 9) and selects that;
    // with no custom preset, or no actual change, the edit goes back into its own slot.
    if (IsBuiltInPreset(strName) && nCustom >= 0 && !SameSettings(edited, g_PreSetParaList[nIndex])) {
        nTarget = nCustom;
        edited.strName = GetString(9);
    }
    // The name is emitted before the list entry is written, so a slot run directly by the signal
    // still sees the old entry.
    emit SelectPreSet_sig(edited.strName);
    g_PreSetParaList[nTarget] = edited;
    accept();
}

void SettingDlg::OnCancel()
{
    // Defaults are applied to a copy of m_cur and only shown; nothing is stored until OnOK.
    TPreSetPara para = m_cur;
    RestoreDefaultPreset(m_ability, para);
    ShowPreset(para);
}
