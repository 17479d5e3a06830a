// The information panel of the centre pane: how the shown page was scanned
// and how large it is.
#pragma once

#include <QVariant>
#include <QWidget>

class QLabel;

class InformationLabel : public QWidget {
    Q_OBJECT
public:
    explicit InformationLabel(QWidget *parent = nullptr);

    // The six values as shown (source, colour, resolution, area, size, data).
    QStringList Values() const;

public slots:
    void SetImageInfo(QVariant info);

private:
    QList<QLabel *> m_values;
};
