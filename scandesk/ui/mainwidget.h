// The centre pane: the selected page, zoomed, turned and panned, and the
// right-hand column with the information panel.
#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>

class InformationLabel;
class QLabel;
class QScrollArea;

class MainWidget : public QWidget {
    Q_OBJECT
public:
    explicit MainWidget(QWidget *parent = nullptr);

    InformationLabel *InformationPanel() const { return m_pInformation; }
    QLabel *ImageLabel() const { return m_pImageLabel; }
    int Zoom() const { return m_nZoom; }
    int RotateAngle() const { return m_nRotate; }

signals:
    void SetValueSlider_sig(int nValue);

public slots:
    void SetImage(QString strPath);
    void SliderChange(int nZoom);
    void Rotate(int nDegrees);
    void Straighten(int nAngle);
    void Information();
    void showPrintDialog();

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *pWatched, QEvent *event) override;

private:
    void Redraw();

    QScrollArea *m_pScroll;
    QLabel *m_pImageLabel;
    InformationLabel *m_pInformation;
    QImage m_image;
    int m_nZoom = 100;
    int m_nRotate = 360;       // 1...360, 360 meaning upright
    int m_nStraighten = 0;
    QPoint m_lastPos;
};
