/*
 * Shared helpers for the window tests: a fixture that resets the app's global save and numbering
 * state, owns one main window at a time and answers the next modal message box, plus free helpers
 * for mouse drags on the page list and for writing files. A test calls AnswerNextMessageBox before
 * the action that opens a box; a 20 ms timer then records the box's text, title and icon and
 * clicks the button whose text matches. If no button matches, the box is recorded but left open.
 * TearDown stops that timer and closes the window before the home-directory fixture tears down.
 */
#include "window_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include "appglobals.h"
#include "draglistwidget.h"
#include "leftwidget.h"
#include "mainwindow.h"
#include "queryscanner.h"
#include "scanner_sim.h"
#include "scanobj.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"

void WindowFixture::SetUp()
{
    TempHomeTest::SetUp();
    // These globals outlive a single test, so each test starts with every page counted as saved,
    // both counters at zero and file numbering from 1.
    g_bHasSavePicture = true;
    g_nHasScanImageIndex = 0;
    g_nHasAddImageIndex = 0;
    g_nFileIndex = 1;
    m_answerTimer.setInterval(20);
    // Polls before a box appears do nothing; the timer stops at the first box, so one
    // AnswerNextMessageBox call answers exactly one box.
    QObject::connect(&m_answerTimer, &QTimer::timeout, [this] {
        auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!pBox)
            return;
        m_answerTimer.stop();
        m_strMessage = pBox->text();
        m_strMessageTitle = pBox->windowTitle();
        m_nMessageIcon = pBox->icon();
        if (QAbstractButton *pButton = FindButton(pBox, m_strAnswer))
            pButton->click();
    });
}

void WindowFixture::TearDown()
{
    m_answerTimer.stop();
    Close();
    TempHomeTest::TearDown();
}

MainWindow &WindowFixture::Open()
{
    // Assigning destroys any earlier window before the new one is published through g_pMainWindow.
    m_pWindow = std::make_unique<MainWindow>();
    g_pMainWindow = m_pWindow.get();
    m_pWindow->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(m_pWindow.get()));
    return *m_pWindow;
}

void WindowFixture::Close()
{
    // The window is destroyed first, then both globals are cleared so neither points at it.
    m_pWindow.reset();
    g_pMainWindow = nullptr;
    g_pLeftWidget = nullptr;
}

void WindowFixture::AddPage(MainWindow &window, int nNumber, int nInsertPage)
{
    // Example: nNumber 7 gives "..._007.bmp" and hue 7*40%360 = 280, so neighbouring pages get
    // different colours.
    const QString strPath = g_strDataPath + QStringLiteral("/2026-12-13-10:00:00_%1.bmp").arg(nNumber, 3, 10, QLatin1Char('0'));
    QImage page(120, 160, QImage::Format_RGB888);
    page.fill(QColor::fromHsv(nNumber * 40 % 360, 160, 230));
    ASSERT_TRUE(page.save(strPath, "BMP"));
    tagTImageInfo info;
    info.strPath = strPath;
    info.strSource = GetString(11);
    info.strColor = GetString(14);
    info.strResolution = GetString(19);
    info.strArea = GetString(22);
    info.nWidth = 120;
    info.nHeight = 160;
    info.nInsertPage = nInsertPage;
    window.Left()->AddImage(QVariant::fromValue(info));
}

void WindowFixture::ClickRow(MainWindow &window, int nRow)
{
    DragListWidget *pList = window.Left()->List();
    const QRect rect = pList->visualItemRect(pList->item(nRow));
    QTest::mouseClick(pList->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

void WindowFixture::AnswerNextMessageBox(const QString &strButton)
{
    // Clearing lets a test that waits for a non-empty LastMessage see only the next box's text.
    m_strMessage.clear();
    m_strAnswer = strButton;
    m_answerTimer.start();
}

QAbstractButton *WindowFixture::FindButton(QWidget *pParent, const QString &strText)
{
    for (QAbstractButton *pButton : pParent->findChildren<QAbstractButton *>())
        if (pButton->text() == strText)
            return pButton;
    return nullptr;
}

bool WindowFixture::WaitFor(const std::function<bool()> &done, int nTimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is checked before any wait, so a condition that is already true returns at
    // once; qWait keeps events flowing between 20 ms polls.
    while (!done()) {
        if (timer.elapsed() > nTimeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

std::unique_ptr<ScannerSim> WindowFixture::StartSimulator(const SimPlay &play)
{
    ScannerSimOptions options = ScannerSimOptions::ForTests();
    options.play = play;
    auto sim = std::make_unique<ScannerSim>(options);
    std::string strError;
    EXPECT_TRUE(sim->Start(strError)) << strError;
    return sim;
}

void WindowFixture::EnterScannerByAddress(MainWindow &window, const QString &strModel, const QString &strAddr)
{
    QueryScanner *pDialog = window.Top()->ScannerDialog();
    // The zero-delay call runs once control is back in an event loop, which happens after the
    // combo change below opens the dialog.
    QTimer::singleShot(0, pDialog, [=] {
        FindButton(pDialog, UiText(158))->click();
        for (QComboBox *pCombo : pDialog->findChildren<QComboBox *>()) {
            const int nIndex = pCombo->findText(strModel);
            if (nIndex >= 0)
                pCombo->setCurrentIndex(nIndex);
        }
        pDialog->findChild<QLineEdit *>()->setText(strAddr);
        FindButton(pDialog, UiText(35))->click();
    });
    QComboBox *pScanners = window.Top()->ScannerCombo();
    pScanners->setCurrentIndex(pScanners->count() - 1);   // "browse scanners..." opens the dialog
}

void DragRowWithMouse(QListWidget *pList, int nFrom, int nTo)
{
    QWindow *pWindow = pList->window()->windowHandle();
    const auto at = [&](int nRow) {
        return pList->viewport()->mapTo(pList->window(), pList->visualItemRect(pList->item(nRow)).center());
    };
    const QPoint from = at(nFrom), to = at(nTo);
    QTest::mousePress(pWindow, Qt::LeftButton, Qt::NoModifier, from);
    // The drag runs its own loop: the rest of the gesture arrives from there.
    QTimer::singleShot(100, pWindow, [=] {
        // Example: from (10,10) to (10,90) gives a step of (0,20) and moves to y 30, 50, 70 and
        // 90; the extra move to the target covers any remainder left by the integer division.
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(pWindow, from + step * i, 30);
        QTest::mouseMove(pWindow, to, 30);
        QTest::mouseRelease(pWindow, Qt::LeftButton, Qt::NoModifier, to, 30);
    });
    // Two moves past the start-drag distance begin the drag, after which the timer finishes the
    // gesture.
    QTest::mouseMove(pWindow, from + QPoint(QApplication::startDragDistance() + 5, 0));
    QTest::mouseMove(pWindow, from + QPoint(2 * QApplication::startDragDistance() + 10, 0));
}

void WriteUserFile(const QString &strPath, const QByteArray &content)
{
    QFile file(strPath);
    // A failed open ends the helper here; the file is closed when the QFile goes out of scope.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << strPath.toStdString();
    file.write(content);
}
