// The scan progress bar of the top pane: a fill with its percentage, or,
// when minimum equals maximum, a block running across (busy mode).
#pragma once

#include <QTimer>
#include <QWidget>

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget *parent = nullptr);

    void setRange(int nMinimum, int nMaximum);
    void setMinimum(int nMinimum) { setRange(nMinimum, m_nMaximum); }
    void setMaximum(int nMaximum) { setRange(m_nMinimum, nMaximum); }
    void setValue(int nValue);
    int value() const { return m_nValue; }
    bool isBusy() const { return m_nMinimum == m_nMaximum; }
    int busyPosition() const { return m_nBusyPos; }

public slots:
    void show();
    void hide();

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void Tick();

private:
    int m_nMinimum = 0;
    int m_nMaximum = 100;
    int m_nValue = 0;
    int m_nBusyPos = 0;
    QTimer m_timer;
};
