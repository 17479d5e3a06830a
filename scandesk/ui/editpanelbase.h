// The look shared by the adjust, straighten and crop panels: a rounded
// dark gradient with a separator line under the title.
#pragma once

#include <QLabel>

class EditPanelBase : public QLabel {
    Q_OBJECT
public:
    explicit EditPanelBase(QWidget *pParent = nullptr);

protected:
    void paintEvent(QPaintEvent *pEvent) override;
    // A white text at the given place.
    QLabel *AddText(const QString &strText, const QRect &geometry, Qt::Alignment align);
    // An 80 x 20 button with UI text nText at x, y.
    class QPushButton *AddButton(int nText, int x, int y);
};
