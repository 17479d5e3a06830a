/*
 * Keeps at most one English translator installed and sends every UI text through
 * QCoreApplication::translate in the "UiText" context, so the canonical Chinese texts are the
 * lookup keys. Numbered table rows and the extra texts both reach the user through that lookup.
 * Combos store the canonical text as item data and show its translation, so reading and selecting
 * an item go by the canonical text whatever language is shown.
 */
#include "uitranslation.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTranslator>

#include "uitext.h"

// Resources of a static library are registered by name from outside any
// namespace.
static void InitTranslationResource()
{
    Q_INIT_RESOURCE(translations);
}

namespace {
QTranslator *g_pUiTranslator = nullptr;
const char kContext[] = "UiText";
} // namespace

bool InstallUiTranslation(const QLocale &locale)
{
    // Removing and deleting the earlier translator first means repeated calls never leave two
    // installed, and a Chinese locale ends with none at all.
    if (g_pUiTranslator) {
        QCoreApplication::removeTranslator(g_pUiTranslator);
        delete g_pUiTranslator;
        g_pUiTranslator = nullptr;
    }
    // A Chinese locale shows the canonical texts unchanged; false reports that no translation is
    // in force.
    if (locale.language() == QLocale::Chinese)
        return false;
    InitTranslationResource();
    auto *pTranslator = new QTranslator;
    // On a failed load the translator is deleted and the global stays null, so the next call has
    // nothing to remove.
    if (!pTranslator->load(QStringLiteral(":/i18n/scandesk_en.qm"))) {
        delete pTranslator;
        return false;
    }
    QCoreApplication::installTranslator(pTranslator);
    g_pUiTranslator = pTranslator;
    return true;
}

QString UiDisplay(const QString &strCanonical)
{
    // The canonical text is the key, and translate returns it unchanged when no installed
    // translator has a match.
    return QCoreApplication::translate(kContext, strCanonical.toUtf8().constData());
}

QString UiText(int n)
{
    return UiDisplay(GetString(n));
}

const char *UiExtraSource(UiExtra text)
{
    switch (text) {
    case UiExtra::NoScannerYet:
        return "尚未选择扫描仪，请点击“浏览扫描仪...”";
    case UiExtra::NothingFound:
        return "网络上没有找到扫描仪。";
    case UiExtra::PictureSizeItem:
        return "%1 * %2(原始)";
    case UiExtra::TiffCompression:
        return "TIFF 压缩:";
    case UiExtra::TiffUncompressed:
        return "不压缩";
    case UiExtra::TiffDeflate:
        return "Deflate（无损）";
    case UiExtra::TiffLzw:
        return "LZW（无损）";
    case UiExtra::TiffBitonalNote:
        return "压缩时，黑白页面使用 CCITT G4 格式（无损）";
    }
    return "";
}

QString UiExtraText(UiExtra text)
{
    return QCoreApplication::translate(kContext, UiExtraSource(text));
}

void SetCanonicalItems(QComboBox *pCombo, const QStringList &canonical)
{
    pCombo->clear();
    for (const QString &strText : canonical)
        pCombo->addItem(UiDisplay(strText), strText);
}

QString CanonicalText(const QComboBox *pCombo, int nIndex)
{
    // A negative index reads the current item; with an empty combo currentIndex is -1, itemData
    // gives an invalid QVariant and the result is an empty string.
    return pCombo->itemData(nIndex < 0 ? pCombo->currentIndex() : nIndex).toString();
}

bool SelectCanonical(QComboBox *pCombo, const QString &strCanonical)
{
    // findData compares the stored canonical text, so the match does not depend on the display
    // language.
    const int nIndex = pCombo->findData(strCanonical);
    if (nIndex < 0)
        return false;
    pCombo->setCurrentIndex(nIndex);
    return true;
}
