#include "xmessagebox.h"

#include <QMessageBox>
#include <QPushButton>

#include "common.h"
#include "mainwindow.h"
#include "uitext.h"

int XMessageBox(const QString &strText, int nType)
{
    if (nType != 0 && nType != 1)
        return 0;
    QMessageBox box(QMessageBox::Critical, g_strTitle, strText, QMessageBox::NoButton, g_pMainWindow);
    QPushButton *pCancel = nullptr;
    if (nType == 1)
        pCancel = box.addButton(GetString(36), QMessageBox::RejectRole);
    QPushButton *pOk = box.addButton(GetString(35), QMessageBox::AcceptRole);
    box.setEscapeButton(pCancel ? static_cast<QAbstractButton *>(pCancel) : pOk);
    box.exec();
    return (nType == 1 && box.clickedButton() == pOk) ? 1 : 0;
}
