// The save dialog standalone on the offscreen platform: formats and the merge
// box, page ticks and order, name checks that keep it open, recent folders
// and the signal it sends.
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
#include <QTimer>

#include <gtest/gtest.h>

#include "saveimagedialog.h"
#include "uitext.h"

namespace {

class ScriptedDialog : public SaveImageDialog {
public:
    QString strChosen;
    QList<int> shown;

protected:
    QString ChooseFolder() override { return strChosen; }
    void ShowText(int nText) override { shown << nText; }
};

QCheckBox *BoxWithText(QWidget &dialog, int nText)
{
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (box->text() == GetString(nText))
            return box;
    }
    return nullptr;
}

void Tick(QListWidget *list, int row)
{
    list->item(row)->setCheckState(Qt::Checked);
}

TEST(SaveImageDialogTest, FormatsShowTheirMergeBox)
{
    ScriptedDialog dialog;
    dialog.show();
    auto *format = dialog.findChildren<QComboBox *>().at(1);
    EXPECT_EQ(format->currentText(), GetString(109));
    EXPECT_EQ(format->count(), 6);
    const struct { int nFormat; int nMergeText; } cases[] = {{110, 146}, {140, 156}, {109, 0}, {111, 0}, {107, 0}};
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

TEST(SaveImageDialogTest, SaveSendsTickedPagesInListOrder)
{
    QTemporaryDir folder;
    ScriptedDialog dialog;
    dialog.AddRecentFolder(folder.path());
    dialog.setFileList({QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    dialog.show();
    auto *list = dialog.findChild<QListWidget *>();
    // Dragging p3 to the top, as the list's internal move does.
    list->insertItem(0, list->takeItem(2));
    Tick(list, 0);
    Tick(list, 2);
    QCheckBox *selectAll = BoxWithText(dialog, 149);
    EXPECT_FALSE(selectAll->isChecked());
    Tick(list, 1);
    EXPECT_TRUE(selectAll->isChecked());
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(selectAll->isChecked());

    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    dialog.findChild<QPushButton *>(QStringLiteral("save"))->click();
    ASSERT_EQ(sent.count(), 1);
    EXPECT_EQ(dialog.ChosenNames(), (QStringList{QStringLiteral("p3"), QStringLiteral("p2")}));
    EXPECT_EQ(sent[0][0].toString(), folder.path());
    EXPECT_EQ(sent[0][1].toString(), GetString(109));
    EXPECT_EQ(sent[0][2].toString(), QStringLiteral("eng"));
    EXPECT_TRUE(sent[0][3].toBool());    // open folder, ticked at first
    EXPECT_FALSE(sent[0][4].toBool());   // no merge for JPEG
    EXPECT_TRUE(sent[0][5].toBool());    // delete after, ticked at first
    EXPECT_FALSE(dialog.isVisible());
}

TEST(SaveImageDialogTest, NameChecksKeepTheDialogOpen)
{
    QTemporaryDir folder;
    ScriptedDialog dialog;
    dialog.AddRecentFolder(folder.path());
    dialog.setFileList({QStringLiteral("2026-01-02-10:00:00_1")});
    dialog.show();
    dialog.findChildren<QComboBox *>().at(1)->setCurrentText(GetString(110));
    QCheckBox *merge = BoxWithText(dialog, 146);
    merge->setChecked(true);
    auto *name = dialog.findChild<QLineEdit *>();
    EXPECT_TRUE(name->isEnabled());
    Tick(dialog.findChild<QListWidget *>(), 0);
    EXPECT_EQ(name->text(), QStringLiteral("2026-01-02-10:00:00_1"));

    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    auto *save = dialog.findChild<QPushButton *>(QStringLiteral("save"));
    const struct { const char *name; int nText; } cases[] = {{"", 174}, {"a/b", 215}, {"..", 215}, {"x\"y", 215}};
    for (const auto &c : cases) {
        name->setText(QLatin1String(c.name));
        save->click();
        EXPECT_EQ(dialog.shown.value(dialog.shown.size() - 1), c.nText) << c.name;
        EXPECT_TRUE(dialog.isVisible());
    }
    name->setText(QString(300, QLatin1Char('n')));
    save->click();
    EXPECT_EQ(dialog.shown.last(), 216);
    EXPECT_EQ(sent.count(), 0);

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
    QSignalSpy sent(&dialog, &SaveImageDialog::SaveImageSig);
    dialog.findChild<QPushButton *>(QStringLiteral("save"))->click();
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
        emit combo->activated(combo->count() - 1);   // "other..."
    }
    auto *combo = dialog.findChildren<QComboBox *>().at(0);
    EXPECT_EQ(combo->count(), 6);   // five folders and the chooser entry
    EXPECT_EQ(combo->itemText(0), QStringLiteral("f5"));
    EXPECT_EQ(combo->itemText(5), GetString(106));
    EXPECT_EQ(dialog.CurrentFolder(), paths[5]);

    // Choosing a known folder selects it; cancelling the chooser keeps the choice.
    dialog.strChosen = paths[3];
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(dialog.CurrentFolder(), paths[3]);
    EXPECT_EQ(combo->count(), 6);
    dialog.strChosen.clear();
    emit combo->activated(combo->count() - 1);
    EXPECT_EQ(dialog.CurrentFolder(), paths[3]);

    ASSERT_TRUE(QDir(paths[4]).removeRecursively());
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
        EXPECT_EQ(box->defaultButton()->text(), GetString(36));
        box->checkBox()->setChecked(true);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == GetString(144))
                button->click();
        }
    });
    bool bApplyToAll = false;
    EXPECT_TRUE(dialog.AskOverwrite(QStringLiteral("/x/file.pdf"), bApplyToAll));
    EXPECT_TRUE(bApplyToAll);
}

} // namespace
