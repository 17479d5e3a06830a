// The settings dialog: edits one preset within what the chosen scanner can
// do, and checks stored presets against the scanner before each scan. The
// presets themselves live in g_PreSetParaList.
#pragma once

#include <QDialog>

#include "presets.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;

class SettingDlg : public QDialog {
    Q_OBJECT
public:
    explicit SettingDlg(QWidget *parent = nullptr);

    // Sets gamma and threshold of every preset to the scanner's defaults.
    void initDefaultThreshold(const QString &strScanner);
    // Brings the named preset inside the scanner's abilities (stored back
    // when it changed); true when it changed.
    bool CheckPreSet(const QString &strScanner, const QString &strPreSet);
    // Prepares the dialog for a scanner and shows the named preset.
    void SetCurPreSet(const QString &strScanner, const QString &strPreSet);
    // Copy of the named preset; an empty record when absent.
    TPreSetPara GetPreSetPara(const QString &strName) const;
    // Family 3: the device's flatbed type, answered before a scan or edit.
    int &FlatbedType() { return m_nFlatbedType; }

    // The controls, for the window's tests.
    QComboBox *PreSetCombo() const { return m_pComboPreSet; }
    QComboBox *SourceCombo() const { return m_pComboSource; }
    QComboBox *ColorCombo() const { return m_pComboColor; }
    QComboBox *DpiCombo() const { return m_pComboDpi; }
    QComboBox *PaperCombo() const { return m_pComboPaper; }
    QSlider *Slider() const { return m_pSlider; }
    QLabel *GammaLabel() const { return m_pGammaLabel; }

signals:
    void SelectPreSet_sig(QString strSelect);

public slots:
    void SelectChange_ComboPreSet(const QString &strName);
    void SelectChange_ComboSource(const QString &strSource);
    void SelectChange_ComboColor(const QString &strColor);
    void SelectChange_ComboDpi(const QString &strDpi);
    void SelectChange_ComboPaper(const QString &strPaper);
    void valueChanged_Slider(int nValue);
    void LinearRadioChecked(bool bChecked);
    void HalftoneRadioChecked(bool bChecked);
    void OnOK();
    void OnCancel();

private:
    void ShowPreset(const TPreSetPara &para);
    void InitDpiPara();
    void InitPaperPara();
    void SetGammaOrThreshold(const QString &strColor, int nGamma, int nThreshold);
    void ConnectCombo(QComboBox *pCombo, void (SettingDlg::*slot)(const QString &));

    TScannerAbility m_ability;
    int m_nFlatbedType = 0;
    TPreSetPara m_cur;      // the preset as shown

    QComboBox *m_pComboPreSet;
    QComboBox *m_pComboSource;
    QComboBox *m_pComboColor;
    QComboBox *m_pComboDpi;
    QComboBox *m_pComboPaper;
    QLabel *m_pGammaLabel;
    QLabel *m_pMinLabel;
    QLabel *m_pMaxLabel;
    QSlider *m_pSlider;
    QButtonGroup *m_pRadioGroup;
    QRadioButton *m_pLinearRadio;
    QRadioButton *m_pHalftoneRadio;
    QCheckBox *m_pLandscape;
    QCheckBox *m_pSkipBlank;
    QCheckBox *m_pFlipBack;
    QPushButton *m_pRestore;
    QPushButton *m_pDone;
};
