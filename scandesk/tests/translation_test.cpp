// The English translation: every UI text has one, it is in force for any
// locale but Chinese, and combos keep the canonical texts behind it.
#include <QComboBox>
#include <QTranslator>

#include <gtest/gtest.h>

#include "appglobals.h"
#include "duplexscantipsdialog.h"
#include "uitext.h"
#include "uitranslation.h"

TEST(TranslationTest, EveryUiTextIsTranslated)
{
    ASSERT_TRUE(InstallUiTranslation(QLocale(QStringLiteral("en_US"))));
    QTranslator english;
    // A separate translator loaded from the same resource checks each table row directly, apart
    // from the one the application installed.
    ASSERT_TRUE(english.load(QStringLiteral(":/i18n/scandesk_en.qm")));
    int nRows = 0;
    for (int n = 0; n < UI_TEXT_COUNT; ++n) {
        // Rows with empty text are skipped; the count of the rest is kept so that a table read as
        // mostly empty fails below.
        if (GetString(n).isEmpty())
            continue;
        ++nRows;
        EXPECT_FALSE(english.translate("UiText", g_UiText[n].szText).isEmpty()) << "row " << n;
    }
    EXPECT_GT(nRows, 200);
    EXPECT_FALSE(english.translate("UiText", g_strTitle.toUtf8().constData()).isEmpty());
    EXPECT_TRUE(DuplexScanTipsDialog::tipsStr().startsWith(QStringLiteral("The odd pages")));
    EXPECT_EQ(UiText(2), QStringLiteral("Scan"));
    EXPECT_EQ(UiText(150), QStringLiteral("Could not create the file. Please check the permissions.\r\n"));

    QComboBox combo;
    // The combo shows the translated texts but hands back the canonical ones, so selection and
    // read-back use the untranslated strings.
    SetCanonicalItems(&combo, {GetString(11), GetString(12)});
    EXPECT_EQ(combo.itemText(1), QStringLiteral("Document feeder"));
    EXPECT_EQ(CanonicalText(&combo), GetString(11));
    EXPECT_TRUE(SelectCanonical(&combo, GetString(12)));
    EXPECT_EQ(CanonicalText(&combo), GetString(12));

    // The C locale installs English; the Chinese locale reports false and leaves the canonical
    // texts in force.
    EXPECT_TRUE(InstallUiTranslation(QLocale::c()));
    EXPECT_FALSE(InstallUiTranslation(QLocale(QStringLiteral("zh_CN"))));
    EXPECT_EQ(UiText(2), GetString(2));
    // A text with no entry in the table is shown as given.
    EXPECT_EQ(UiDisplay(QStringLiteral("My preset")), QStringLiteral("My preset"));
}
