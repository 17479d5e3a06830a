// Every text the user can see in the window and its dialogs follows the
// locale: under English none is left in Chinese, and every Chinese text of
// the Chinese window has its English counterpart at the same place.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTimer>

#include "duplexscantipsdialog.h"
#include "leftwidget.h"
#include "mainwindow.h"
#include "queryscanner.h"
#include "saveimagedialog.h"
#include "settingdlg.h"
#include "topwidget.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {

bool HasChinese(const QString &strText)
{
    static const QRegularExpression kHan(QStringLiteral("[\\x{3000}-\\x{303f}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"));
    return kHan.match(strText).hasMatch();
}

// The texts of a widget tree, in a fixed order, each tagged with where it is.
QList<QPair<QString, QString>> TextsOf(QWidget *pRoot)
{
    QList<QPair<QString, QString>> texts;
    const auto add = [&texts](const QObject *pWhere, const QString &strKind, const QString &strText) {
        if (!strText.trimmed().isEmpty())
            texts.append({QStringLiteral("%1 %2").arg(QLatin1String(pWhere->metaObject()->className()), strKind), strText});
    };
    QList<QWidget *> widgets = pRoot->findChildren<QWidget *>();
    widgets.prepend(pRoot);
    for (QWidget *pWidget : widgets) {
        if (pWidget->isWindow())
            add(pWidget, QStringLiteral("title"), pWidget->windowTitle());
        add(pWidget, QStringLiteral("tip"), pWidget->toolTip());
        if (auto *pLabel = qobject_cast<QLabel *>(pWidget))
            add(pWidget, QStringLiteral("text"), pLabel->text());
        if (auto *pButton = qobject_cast<QAbstractButton *>(pWidget))
            add(pWidget, QStringLiteral("text"), pButton->text());
        if (auto *pEdit = qobject_cast<QLineEdit *>(pWidget))
            add(pWidget, QStringLiteral("placeholder"), pEdit->placeholderText());
        if (auto *pCombo = qobject_cast<QComboBox *>(pWidget)) {
            for (int i = 0; i < pCombo->count(); ++i)
                add(pWidget, QStringLiteral("item"), pCombo->itemText(i));
        }
        if (auto *pTable = qobject_cast<QTableWidget *>(pWidget)) {
            for (int c = 0; c < pTable->columnCount(); ++c)
                add(pWidget, QStringLiteral("header"), pTable->horizontalHeaderItem(c)->text());
        }
        if (auto *pMenu = qobject_cast<QMenu *>(pWidget)) {
            for (const QAction *pAction : pMenu->actions())
                add(pWidget, QStringLiteral("action"), pAction->text());
        }
    }
    return texts;
}

class WindowLocaleTest : public WindowFixture {
protected:
    void TearDown() override
    {
        WindowFixture::TearDown();
        InstallUiTranslation(QLocale(QStringLiteral("zh_CN")));
    }

    // The window with a page, its settings dialog prepared, the save dialog
    // filled, and the tips dialog; their texts in one list.
    QList<QPair<QString, QString>> WindowTexts(const char *pszLocale)
    {
        InstallUiTranslation(QLocale(QString::fromLatin1(pszLocale)));
        MainWindow &window = Open();
        AddPage(window, 1, 0);
        window.Top()->Settings()->SetCurPreSet(QStringLiteral("Kest MF-1030"), GetString(8));
        window.Left()->SaveDialog()->setFileList(window.Left()->Names());
        QList<QPair<QString, QString>> texts = TextsOf(&window);
        DuplexScanTipsDialog tips;
        texts += TextsOf(&tips);
        // The overwrite question, as the save batch asks it.
        QTimer::singleShot(0, [&texts] {
            if (auto *pBox = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                texts += TextsOf(pBox);
                pBox->reject();
            }
        });
        bool bApplyToAll = false;
        window.Left()->SaveDialog()->AskOverwrite(QStringLiteral("/tmp/page.jpeg"), bApplyToAll);
        Close();
        return texts;
    }
};

TEST_F(WindowLocaleTest, EveryVisibleTextFollowsTheLocale)
{
    const QList<QPair<QString, QString>> chinese = WindowTexts("zh_CN");
    const QList<QPair<QString, QString>> english = WindowTexts("en_GB");
    ASSERT_EQ(chinese.size(), english.size());
    int nChinese = 0;
    for (int i = 0; i < english.size(); ++i) {
        ASSERT_EQ(chinese[i].first, english[i].first) << i;
        EXPECT_FALSE(HasChinese(english[i].second))
            << english[i].first.toStdString() << ": " << english[i].second.toStdString();
        if (HasChinese(chinese[i].second)) {
            ++nChinese;
            EXPECT_NE(chinese[i].second, english[i].second) << chinese[i].first.toStdString();
        }
    }
    // The comparison covered the panes, the dialogs and their choices.
    EXPECT_GT(nChinese, 100);
}

} // namespace
