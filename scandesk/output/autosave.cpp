// Push-scan and embedded-mode save choices.
#include "autosave.h"

#include <QFileInfo>

#include "uitext.h"

// Walks inward from both ends, so pages p0..p4 come out as p0, p4, p1, p3, p2 and four pages as
// p0, p3, p1, p2; an odd count ends on its middle page alone.
QList<TImageInfo> PushScanSaveOrder(const QList<TImageInfo> &pages, bool bManualDuplex)
{
    if (!bManualDuplex)
        return pages;
    QList<TImageInfo> ordered;
    const int n = pages.size();
    for (int j = 0; j < (n + 1) / 2; ++j) {
        ordered.append(pages[j]);
        // Keeps the middle page of an odd count from being appended twice.
        if (n - 1 - j > j)
            ordered.append(pages[n - 1 - j]);
    }
    return ordered;
}

SaveChoice PushScanSaveChoice(const QString &strFolder, const QString &strFileType, bool bOpenFolder,
                              bool bDeleteAfter, bool bMerge, const QList<TImageInfo> &orderedPages)
{
    SaveChoice choice;
    choice.strFolder = strFolder;
    choice.strFormat = strFileType;
    choice.strLang = QStringLiteral("chi_sim+eng");
    choice.bOpenFolder = bOpenFolder;
    choice.bDeleteAfter = bDeleteAfter;
    choice.bMerge = bMerge;
    if (!orderedPages.isEmpty()) {
        // The file name is the first ordered page's BMP name without ".bmp"; an empty list leaves
        // it unset.
        choice.strFileName = QFileInfo(orderedPages.first().strPath).fileName();
        if (choice.strFileName.endsWith(QLatin1String(".bmp")))
            choice.strFileName.chop(4);
    }
    return choice;
}

bool EmbeddedSaveChoice(const QString &strSavePath, SaveChoice &choice)
{
    const QFileInfo info(strSavePath);
    const QString strSuffix = info.suffix().toUpper();
    // Suffixes as users write them, mapped to the format texts.
    static const struct { const char *suffix; int nText; } kFormats[] = {
        {"BMP", 107}, {"PNG", 108}, {"JPEG", 109}, {"JPG", 109}, {"PDF", 110},
        {"TIFF", 111}, {"TIF", 111}, {"OFD", 140}, {"XPS", 251},
    };
    // Reset first, so a false return carries no fields of an earlier choice; an unknown suffix
    // leaves strFormat empty, which makes the result false.
    choice = SaveChoice();
    for (const auto &format : kFormats) {
        if (strSuffix == QLatin1String(format.suffix))
            choice.strFormat = GetString(format.nText);
    }
    choice.strFolder = info.absolutePath();
    choice.strFileName = info.completeBaseName();
    choice.strLang = QStringLiteral("chi_sim+eng");
    choice.bMerge = strSuffix == QLatin1String("PDF") || strSuffix == QLatin1String("OFD");
    // CheckMergeName must give 0 for the folder and base name; any other result also fails the
    // choice.
    return !choice.strFormat.isEmpty() && CheckMergeName(choice.strFileName, choice.strFolder) == 0;
}
