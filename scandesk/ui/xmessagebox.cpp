/*
 * Both boxes go through ShowBox, which builds a modal QMessageBox on the main window with
 * translated buttons. When a Cancel button exists, Escape acts as Cancel; otherwise it acts as OK.
 */
#include "xmessagebox.h"

#include <QMessageBox>
#include <QPushButton>

#include "appglobals.h"
#include "mainwindow.h"
#include "uitranslation.h"

namespace {
int ShowBox(QMessageBox::Icon icon, const QString &strTitle, const QString &strText, int nType)
{
    QMessageBox box(icon, strTitle, strText, QMessageBox::NoButton, g_pMainWindow);
    QPushButton *pCancel = nullptr;
    if (nType == 1)
        pCancel = box.addButton(UiText(36), QMessageBox::RejectRole);
    QPushButton *pOk = box.addButton(UiText(35), QMessageBox::AcceptRole);
    box.setEscapeButton(pCancel ? static_cast<QAbstractButton *>(pCancel) : pOk);
    box.exec();
    // Only type 1 can return 1, so type 0 yields 0 whichever way it closes.
    return (nType == 1 && box.clickedButton() == pOk) ? 1 : 0;
}
} // namespace

int XMessageBox(const QString &strText, int nType)
{
    if (nType != 0 && nType != 1)
        return 0;
    return ShowBox(QMessageBox::Critical, UiDisplay(g_strTitle), strText, nType);
}

void XInformationBox(const QString &strText)
{
    ShowBox(QMessageBox::Information, UiText(122), strText, 0);
}
