/*
 * Shows a fixed 400 x 200 dialog holding one text: by default the translated manual-duplex tip
 * from tipsStr, otherwise any text passed in; setContent replaces it and getContent reads it back
 * from the same QTextEdit.
 */
#include "duplexscantipsdialog.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QTextEdit>

DuplexScanTipsDialog::DuplexScanTipsDialog(QWidget *parent) : DuplexScanTipsDialog(tipsStr(), parent) {}

DuplexScanTipsDialog::DuplexScanTipsDialog(const QString &strText, QWidget *parent)
    : QDialog(parent), m_pText(new QTextEdit(this))
{
    setFixedSize(400, 200);
    // Disabled so the tip can't be edited; the style sheet keeps the text black on a transparent
    // background.
    m_pText->setEnabled(false);
    m_pText->setStyleSheet(QStringLiteral("background-color: rgba(191, 64, 64, 0);\n color: rgb(0, 0, 0);"));
    auto *pLayout = new QGridLayout(this);
    pLayout->setContentsMargins(30, 30, 30, 30);
    pLayout->addWidget(m_pText, 0, 0);
    setContent(strText);
}

QString DuplexScanTipsDialog::tipsStr()
{
    return QCoreApplication::translate("DuplexScanTipsDialog", "奇数页扫描完成。") + QLatin1Char('\n') +
           QCoreApplication::translate("DuplexScanTipsDialog", "请把纸张放回文档进纸器，并在面板上按【开始】键，继续扫描偶数页。");
}

void DuplexScanTipsDialog::setContent(const QString &strText)
{
    m_pText->setPlainText(strText);
}

QString DuplexScanTipsDialog::getContent() const
{
    return m_pText->toPlainText();
}
