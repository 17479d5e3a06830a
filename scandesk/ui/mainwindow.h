// The main window: four panes (top: scanner, preset and scan; left: the page
// list; centre: the page and its information; bottom: the tool buttons) and
// the wiring between them. Closing it hides it: the application stays
// resident and a later start of the program shows it again.
#pragma once

#include <QMainWindow>

class BottomWidget;
class LeftWidget;
class MainWidget;
class QSplitter;
class TopWidget;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    // Embedded mode: passes the embedding page's address, the save extension
    // and the application id on to whatever bridge listens.
    void ConnectToWebServer(const QString &strUrl, const QString &strExt, const QString &strAppid);

    TopWidget *Top() const { return m_pTop; }
    LeftWidget *Left() const { return m_pLeft; }
    MainWidget *Centre() const { return m_pCentre; }
    BottomWidget *Bottom() const { return m_pBottom; }
    int TopPaneHeight() const;

signals:
    void ConnectToWebServer_sig(const QString &strUrl, const QString &strExt, const QString &strAppid);
    void SendCloseMsgWeb_sig();

public slots:
    // Top pane expanded (nFlag != 0) or collapsed.
    void ShowTopWidget(int nFlag);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Wire();

    LeftWidget *m_pLeft;
    TopWidget *m_pTop;
    MainWidget *m_pCentre;
    BottomWidget *m_pBottom;
    QSplitter *m_pTopSplitter;
};

extern MainWindow *g_pMainWindow;
