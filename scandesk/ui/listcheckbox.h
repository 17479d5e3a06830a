// A row of the save dialog's page check list: toggles on press (not on
// release) and remembers the press so that the list can start a drag.
#pragma once

#include <QCheckBox>
#include <QPoint>

class ListCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit ListCheckBox(const QString &strText, QWidget *pOwner = nullptr, QWidget *parent = nullptr);

    bool isPressed() const { return m_bPressed; }
    void clearPressed() { m_bPressed = false; }
    QPoint pressPoint() const { return m_pressPoint; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QWidget *m_pOwner;
    QPoint m_pressPoint;
    bool m_bPressed = false;
};
