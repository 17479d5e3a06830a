// The centre pane: the selected page, zoomed, turned and panned, the crop
// and wipe overlays over it, and the right-hand column with the information
// and editing panels.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class EditLabel;
class InformationLabel;
class QLabel;
class QScrollArea;
class ShadowDialog;
class WipeImageDialog;

class MainWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);

    InformationLabel *InformationPanel() const { return m_pInformation; }
    EditLabel *EditPanel() const { return m_pEdit; }
    ShadowDialog *CropOverlay() const { return m_pCrop; }
    WipeImageDialog *WipeOverlay() const { return m_pWipe; }
    QLabel *ImageLabel() const { return m_pImageLabel; }
    int Zoom() const { return m_nZoom; }
    int RotateAngle() const { return m_nRotate; }

signals:
    void SetValueSlider_sig(int nValue);
    // Edit requests in picture pixels, for the page list.
    void cutImage_sig(int x, int y, int nWidth, int nHeight);
    void fillWhite_sig(int nWipeType, int x, int y, int nWidth, int nHeight);

public slots:
    void SetImage(QString strPath);
    void SliderChange(int nZoom);
    void Rotate(int nDegrees);
    void Straighten(int nAngle);
    void Information();
    void showPrintDialog();
    // Shows or hides the editing panel.
    void Edit();
    void showOrHideCutDialog(int nShow);
    // The crop frame as a crop request at the zoom shown.
    void emitCutParameter();
    void showOrHideWipeImgDlg(int nShow, int nWipeType);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *pWatched, QEvent *event) override;

private:
    void Redraw();
    void WireEditing();
    void TogglePanel(QWidget *pPanel, QWidget *pOther);

    QScrollArea *m_pScroll;
    QLabel *m_pImageLabel;
    InformationLabel *m_pInformation;
    EditLabel *m_pEdit;
    QScrollArea *m_pEditScroll;     // holds the editing panel
    ShadowDialog *m_pCrop;
    WipeImageDialog *m_pWipe;
    QImage m_image;
    int m_nZoom = 100;
    int m_nRotate = 360;       // 1...360, 360 meaning upright
    int m_nStraighten = 0;
    QPoint m_lastPos;
};
