// The manual-duplex tips: shown while the scanner waits for the user to put
// the sheets back for their second sides.
#pragma once

#include <QDialog>

class QTextEdit;

class DuplexScanTipsDialog : public QDialog {
    Q_OBJECT
public:
    explicit DuplexScanTipsDialog(QWidget *parent = nullptr);
    DuplexScanTipsDialog(const QString &strText, QWidget *parent = nullptr);

    void setContent(const QString &strText);
    QString getContent() const;

    static QString tipsStr();

private:
    QTextEdit *m_pText;
};
