// Loaded into a scandesk process under test (LD_PRELOAD): once the main
// window shows, it clicks the top pane's scan button as a user would, so that
// a test of the process has a scan running. Nothing else is touched.
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {
void ClickScanOnceShown()
{
    // Runs inside the application's constructor: the polling starts with
    // the event loop.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            auto *pTimer = new QTimer(QCoreApplication::instance());
            QObject::connect(pTimer, &QTimer::timeout, pTimer, [pTimer] {
                for (QWidget *pWidget : QApplication::allWidgets()) {
                    if (!pWidget->inherits("TopWidget") || !pWidget->isVisible())
                        continue;
                    // The scan button is the pane's only button of its own.
                    const auto buttons = pWidget->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly);
                    if (buttons.size() == 1 && buttons[0]->isEnabled()) {
                        pTimer->stop();
                        buttons[0]->click();
                    }
                    return;
                }
            });
            pTimer->start(100);
        },
        Qt::QueuedConnection);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(ClickScanOnceShown)
