// The bottom pane: the tool buttons (add, delete, batch, zoom, rotate, edit,
// information, print, save). It only asks; the other panes act.
#pragma once

#include <QWidget>

class QLabel;
class QSlider;
class QToolButton;

class BottomWidget : public QWidget {
    Q_OBJECT
public:
    explicit BottomWidget(QWidget *parent = nullptr);

    // Whether the wipe border, fill white and restore buttons are laid out.
    static constexpr bool kWipeButtons = false;

    QSlider *ZoomSlider() const { return m_pSlider; }
    QLabel *ZoomLabel() const { return m_pZoomLabel; }

signals:
    void ShowTopWidget_sig(int nFlag);
    void DeleteSelectedItems_sig();
    void RotateAll_sig(int nKind);
    void DeleteAllItem_sig();
    void SliderChange_sig(int nValue);
    void RotateCurrent_sig();
    void Edit_sig();
    void Information_sig();
    void ShowPrintDialog();
    void ShowSaveDialog_sig();
    // nShow 1 shows the wipe overlay; nWipeType 0 border, 1 fill white.
    void ShowWipeImgDlg_sig(int nShow, int nWipeType);
    void recoveryImg_sig();

public slots:
    void SetValueSlider(int nValue);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QToolButton *AddButton(int nText, const QString &strIcon);

    QSlider *m_pSlider;
    QLabel *m_pZoomLabel;
};
