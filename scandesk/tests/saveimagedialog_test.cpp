// The save dialog standalone on the offscreen platform: formats and the merge
// box, page ticks and an order dragged with the mouse, name checks that keep
// it open, recent folders and the signal it sends.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "draglistwidget.h"
#include "listcheckbox.h"
#include "saveimagedialog.h"
#include "uitext.h"
#include "uitranslation.h"
#include "window_support.h"

namespace {

// Overrides the two places where the dialog would open a folder chooser or a message box. The
// folder comes from strChosen, and every text ID the dialog shows is recorded in shown for the
// tests to check.
class ScriptedDialog : public SaveImageDialog {
public:
    QString strChosen;
    QList<int> shown;

protected:
    QString ChooseFolder() override { return strChosen; }
    void ShowText(int nText) override { shown << nText; }
};

// Matches by the translated text of the given ID and returns nullptr when no check box has it,
// which the merge-box test relies on.
QCheckBox *BoxWithText(QWidget &dialog, int nText)
{
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (box->text() == GetString(nText))
            return box;
    }
    return nullptr;
}

ListCheckBox *Row(QListWidget *list, int row)
{
    // Returns nullptr when the row's widget is not a ListCheckBox.
    return qobject_cast<ListCheckBox *>(list->itemWidget(list->item(row)));
}

// A press on the row's box, as the user clicks it (it toggles on press).
void Click(QListWidget *list, int row)
{
    ListCheckBox *box = Row(list, row);
    // x = 5 presses near the box's left edge, halfway down its height.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
}

QStringList Names(QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << Row(list, i)->text();
    return names;
}

TEST(SaveImageDialogTest, FormatsShowTheirMergeBox)
{
    ScriptedDialog dialog;
    dialog.show();
    // Index 1 is the format combo; index 0 holds the recent folders.
    auto *format = dialog.findChildren<QComboBox *>().at(1);
    // The format with text 109 is selected at first.
    EXPECT_EQ(format->currentText(), GetString(109));
    EXPECT_EQ(format->count(), 8);   // with the two OCR formats
    const struct { int nFormat; int nMergeText; } cases[] = {
        {110, 146}, {140, 156}, {252, 254}, {253, 255}, {109, 0}, {111, 0}, {107, 0},
    };
    for (const auto &c : cases) {
        format->setCurrentText(GetString(c.nFormat));
        QCheckBox *merge = BoxWithText(dialog, c.nMergeText ? c.nMergeText : 146);
        if (c.nMergeText) {
            ASSERT_NE(merge, nullptr) << c.nFormat;
            EXPECT_TRUE(merge->isVisible());
        } else {
            EXPECT_TRUE(merge == nullptr || !merge->isVisible()) << c.nFormat;
        }
    }
}

TEST(SaveImageDialogTest, PagesDraggedWithTheMouseAreSavedInTheirNewOrder)
{
    // Qt's offscreen platform ends every drag at once; the X server entry
    // runs this test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server (run under xvfb-run)";
    QTemporaryDir folder;
    ScriptedDialog dialog;
    dialog.AddRecentFolder(folder.path());
    dialog.setFileList({QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *list = dialog.findChild<DragListWidget *>();
    ASSERT_NE(list, nullptr);
    QCheckBox *selectAll = BoxWithText(dialog, 149);
    // Every page is ticked at first.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Row(list, i)->isChecked()) << i;
    EXPECT_TRUE(selectAll->isChecked());

    // p3 dragged onto p1 lands there; the press toggled its box.
    QSignalSpy dropped(list, &DragListWidget::itemDroped);
    // Drags row 2 onto row 0 with real mouse events.
    DragRowWithMouse(list, 2, 0);
    ASSERT_TRUE(WaitForSignals(dropped, 1, 10000));
    // itemDroped carries the source row, then the target row.
    EXPECT_EQ(dropped.at(0).at(0).toInt(), 2);
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 0);
    EXPECT_EQ(Names(list), QStringList({QStringLiteral("p3"), QStringLiteral("p1"), QStringLiteral("p2")}));
    // The drag's press unticked p3, so select-all, which is ticked only when every row is, goes
    // off too.
    EXPECT_FALSE(Row(list, 0)->isChecked());
    EXPECT_FALSE(selectAll->isChecked());
    Click(list, 0);   // p3 ticked again
    EXPECT_TRUE(selectAll->isChecked());
    Click(list, 1);   // p1 unticked
    EXPECT_FALSE(selectAll->isChecked());

    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    dialog.findChild<QPushButton *>(QStringLiteral("save"))->click();
    ASSERT_EQ(sent.count(), 1);
    // Only ticked pages are chosen, in the new order: p3 then p2, with p1 left out.
    EXPECT_EQ(dialog.ChosenNames(), (QStringList{QStringLiteral("p3"), QStringLiteral("p2")}));
    // The signal's arguments are, in order, folder, format, OCR language, open folder, merge and
    // delete after; the name-check test reads the name at index 6.
    EXPECT_EQ(sent[0][0].toString(), folder.path());
    EXPECT_EQ(sent[0][1].toString(), GetString(109));
    EXPECT_EQ(sent[0][2].toString(), SaveImageDialog::OcrLanguage(QLocale()));
    EXPECT_FALSE(sent[0][3].toBool());   // open folder, off at first
    EXPECT_FALSE(sent[0][4].toBool());   // no merge for JPEG
    EXPECT_TRUE(sent[0][5].toBool());    // delete after, ticked at first
    // Sending closes the dialog.
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SaveImageDialogTest, OcrFormatsTakeTheirLanguageFromTheLocale)
{
    EXPECT_EQ(SaveImageDialog::OcrLanguage(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("chi_sim+eng"));
    EXPECT_EQ(SaveImageDialog::OcrLanguage(QLocale(QStringLiteral("en_GB"))), QStringLiteral("eng"));
    ScriptedDialog dialog;
    auto *format = dialog.findChildren<QComboBox *>().at(1);
    EXPECT_TRUE(SelectCanonical(format, GetString(252)));
    EXPECT_EQ(dialog.CurrentFormat(), GetString(252));
}

TEST(SaveImageDialogTest, NameChecksKeepTheDialogOpen)
{
    QTemporaryDir folder;
    ScriptedDialog dialog;
    dialog.AddRecentFolder(folder.path());
    dialog.setFileList({QStringLiteral("2026-01-02-10:00:00_1")});
    dialog.show();
    // Format 110 with its merge box ticked enables the name field.
    dialog.findChildren<QComboBox *>().at(1)->setCurrentText(GetString(110));
    QCheckBox *merge = BoxWithText(dialog, 146);
    merge->setChecked(true);
    auto *name = dialog.findChild<QLineEdit *>();
    EXPECT_TRUE(name->isEnabled());
    EXPECT_EQ(name->text(), QStringLiteral("2026-01-02-10:00:00_1"));   // the first ticked page

    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    auto *save = dialog.findChild<QPushButton *>(QStringLiteral("save"));
    // An empty name shows 174; a slash, ".." or a double quote shows 215.
    const struct { const char *name; int nText; } cases[] = {{"", 174}, {"a/b", 215}, {"..", 215}, {"x\"y", 215}};
    for (const auto &c : cases) {
        name->setText(QLatin1String(c.name));
        save->click();
        // value() gives 0 rather than failing when nothing has been shown.
        EXPECT_EQ(dialog.shown.value(dialog.shown.size() - 1), c.nText) << c.name;
        EXPECT_TRUE(dialog.isVisible());
    }
    // 300 characters exceeds the length limit and shows 216.
    name->setText(QString(300, QLatin1Char('n')));
    save->click();
    EXPECT_EQ(dialog.shown.last(), 216);
    EXPECT_EQ(sent.count(), 0);

    // Shell-looking text is not refused; it is sent verbatim as the name argument, with merge on.
    name->setText(QStringLiteral("$(rm -rf ~) report"));
    save->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_TRUE(sent[0][4].toBool());
    EXPECT_EQ(sent[0][6].toString(), QStringLiteral("$(rm -rf ~) report"));
}

TEST(SaveImageDialogTest, NothingTickedAsksAgain)
{
    ScriptedDialog dialog;
    dialog.setFileList({QStringLiteral("p1")});
    dialog.show();
    BoxWithText(dialog, 149)->click();   // select all off: nothing ticked
    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    dialog.findChild<QPushButton *>(QStringLiteral("save"))->click();
    // Text 151 is shown exactly once and nothing is sent.
    EXPECT_EQ(dialog.shown, QList<int>{151});
    EXPECT_EQ(sent.count(), 0);
    EXPECT_TRUE(dialog.isVisible());
}

TEST(SaveImageDialogTest, RecentFoldersKeepFiveAndDropMissingOnes)
{
    QTemporaryDir root;
    ScriptedDialog dialog;
    QStringList paths;
    for (int i = 0; i < 6; ++i) {
        paths << root.path() + QStringLiteral("/f%1").arg(i);
        ASSERT_TRUE(QDir().mkpath(paths.last()));
        dialog.strChosen = paths.last();
        auto *combo = dialog.findChildren<QComboBox *>().at(0);
        // Activating the last entry calls ChooseFolder, and the folder it returns is added at the
        // top.
        emit combo->activated(combo->count() - 1);   // "other..."
    }
    auto *combo = dialog.findChildren<QComboBox *>().at(0);
    // Six folders were chosen but only five are kept, newest first, so f0 was dropped.
    EXPECT_EQ(combo->count(), 6);   // five folders and the chooser entry
    // Items show the folder's name, while the full path is kept in the item data.
    EXPECT_EQ(combo->itemText(0), QStringLiteral("f5"));
    EXPECT_EQ(combo->itemText(5), GetString(106));
    EXPECT_EQ(dialog.CurrentFolder(), paths[5]);

    // Choosing a known folder selects it; cancelling the chooser keeps the choice.
    dialog.strChosen = paths[3];
    // A folder already in the list is selected without adding a second entry.
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(dialog.CurrentFolder(), paths[3]);
    EXPECT_EQ(combo->count(), 6);
    dialog.strChosen.clear();
    // An empty result from the chooser leaves the current folder as it was.
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(dialog.CurrentFolder(), paths[3]);

    ASSERT_TRUE(QDir(paths[4]).removeRecursively());
    // Showing the dialog drops folders that no longer exist, leaving four folders and the chooser
    // entry.
    dialog.show();
    EXPECT_EQ(combo->count(), 5);
    for (int i = 0; i < combo->count() - 1; ++i)
        EXPECT_NE(combo->itemData(i).toString(), paths[4]);
}

TEST(SaveImageDialogTest, OverwriteQuestionAnswersForTheBatch)
{
    ScriptedDialog dialog;
    // Answer the modal box as a user would: tick "apply to all", press overwrite.
    QTimer::singleShot(100, [] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().contains(QStringLiteral("/x/file.pdf")));
        // Text 36 is on the default button.
        EXPECT_EQ(box->defaultButton()->text(), GetString(36));
        box->checkBox()->setChecked(true);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == GetString(144))
                button->click();
        }
    });
    bool bApplyToAll = false;
    // Clicking 144 with the box ticked makes AskOverwrite return true and sets bApplyToAll for the
    // rest of the batch.
    EXPECT_TRUE(dialog.AskOverwrite(QStringLiteral("/x/file.pdf"), bApplyToAll));
    EXPECT_TRUE(bApplyToAll);
}

} // namespace
