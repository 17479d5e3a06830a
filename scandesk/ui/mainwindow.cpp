#include "mainwindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "common.h"

MainWindow *g_pMainWindow = nullptr;

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(g_strTitle);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, QSize(1024, 600), available));
}

void MainWindow::ConnectToWebServer(const QString &strUrl, const QString &strExt, const QString &strAppid)
{
    emit ConnectToWebServer_sig(strUrl, strExt, strAppid);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (g_bSDKWeb) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}
