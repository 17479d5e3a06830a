// Scaffolding of the window tests: a window in a private HOME, pages made
// on disk and added as the converter adds them, message boxes answered as
// they open, and the scanner simulator.
#pragma once

#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

#include "sim_family.h"
#include "scandesk_test_env.h"

class MainWindow;
class QAbstractButton;
class QListWidget;
class ScannerSim;

class WindowFixture : public TempHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    MainWindow &Open();
    void Close();
    // Writes a 120 x 160 page "..._NNN.bmp" and adds it as the converter would.
    void AddPage(MainWindow &window, int nNumber, int nInsertPage);
    void ClickRow(MainWindow &window, int nRow);

    // The next message box gets its text recorded and the button with this
    // text pressed.
    void AnswerNextMessageBox(const QString &strButton);
    QString LastMessage() const { return m_strMessage; }
    // Title and icon of the box whose text LastMessage() holds.
    QString LastMessageTitle() const { return m_strMessageTitle; }
    int LastMessageIcon() const { return m_nMessageIcon; }
    void ClearMessage() { m_strMessage.clear(); }

    static QAbstractButton *FindButton(QWidget *pParent, const QString &strText);
    static bool WaitFor(const std::function<bool()> &done, int nTimeoutMs = 10000);

    std::unique_ptr<ScannerSim> StartSimulator(const SimPlay &play = SimPlay());
    // Picks the scanner through the scanner dialog's manual entry.
    void EnterScannerByAddress(MainWindow &window, const QString &strModel, const QString &strAddr);

    std::unique_ptr<MainWindow> m_pWindow;
    QTimer m_answerTimer;
    QString m_strAnswer;
    QString m_strMessage;
    QString m_strMessageTitle;
    int m_nMessageIcon = 0;
};

// Writes a file of the user's, which a save must leave alone or overwrite
// only when told.
void WriteUserFile(const QString &strPath, const QByteArray &content);

// Drags a list's row nFrom onto row nTo with real mouse events: press,
// moves past the drag distance, then (from within the drag's own loop) the
// moves to the target and the release. Works where the platform runs drags.
void DragRowWithMouse(QListWidget *pList, int nFrom, int nTo);
