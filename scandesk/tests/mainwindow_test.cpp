// The main window and the message box, on Qt's offscreen platform.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "appglobals.h"
#include "mainwindow.h"
#include "scandesk_test_env.h"
#include "uitext.h"
#include "xmessagebox.h"

using MainWindowTest = TempHomeTest;

TEST_F(MainWindowTest, CloseHidesTheResidentWindow)
{
    MainWindow window;
    // The global points at a stack-local window, so it is reset at the end before the window is
    // destroyed.
    g_pMainWindow = &window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.windowTitle(), g_strTitle);
    EXPECT_EQ(window.size(), QSize(1024, 600));
    // close() only hides the window, so the same object can be shown again.
    window.close();
    EXPECT_FALSE(window.isVisible());
    window.show();
    EXPECT_TRUE(window.isVisible());
    g_pMainWindow = nullptr;
}

TEST_F(MainWindowTest, MessageBoxButtonsAndResults)
{
    const struct {
        int nType;
        int nButtonText;   // 0: press Escape
        int nResult;
    } cases[] = {{0, 35, 0}, {1, 35, 1}, {1, 36, 0}, {1, 0, 0}};
    for (const auto &c : cases) {
        QStringList buttons;
        // A zero-delay timer fires once XMessageBox's modal loop is running. It then finds the box
        // through activeModalWidget, records every button's text, and clicks the named button or
        // presses Escape.
        QTimer::singleShot(0, [&] {
            auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(pBox, nullptr);
            EXPECT_EQ(pBox->windowTitle(), g_strTitle);
            for (QAbstractButton *pButton : pBox->buttons()) {
                buttons << pButton->text();
                if (c.nButtonText && pButton->text() == GetString(c.nButtonText))
                    pButton->click();
            }
            if (!c.nButtonText)
                QTest::keyClick(pBox, Qt::Key_Escape);
        });
        EXPECT_EQ(XMessageBox(QStringLiteral("text"), c.nType), c.nResult) << c.nType << " " << c.nButtonText;
        EXPECT_EQ(buttons.size(), c.nType + 1);
    }
    // No timer is armed here, so the call returns 0 only if type 2 never shows a modal box;
    // otherwise the test would block.
    EXPECT_EQ(XMessageBox(QStringLiteral("never shown"), 2), 0);
}
