// The main window. Closing it hides it: the application stays resident and a
// later start of the program shows it again.
#pragma once

#include <QMainWindow>

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Embedded mode: passes the embedding page's address, the save extension
    // and the application id on to whatever bridge listens.
    void ConnectToWebServer(const QString &strUrl, const QString &strExt, const QString &strAppid);

signals:
    void ConnectToWebServer_sig(const QString &strUrl, const QString &strExt, const QString &strAppid);

protected:
    void closeEvent(QCloseEvent *event) override;
};

extern MainWindow *g_pMainWindow;
