/*
 * Turns the mismatch FindUnoffered finds between a model and the job's settings into one line for
 * the user. That line names what the model offers instead, as command-line words or as dpi
 * numbers. It also picks the table model whose name is nearest to a name that is not known.
 * CheckOffered maps offered UI texts back to their words through KestScanWord. NearestModel walks
 * g_ScannerInfo up to the row whose model name is empty and scores each row by edit distance.
 */
#include "kestscan_offers.h"

#include <algorithm>
#include <vector>

#include "appglobals.h"
#include "kestscan_options.h"
#include "scannertable.h"
#include "scanoffers.h"

namespace {
// The command-line words of offered UI texts; texts without a word (the
// automatic sources) are left out.
QStringList Words(const char *pszOption, const QStringList &texts)
{
    // Keeps the first occurrence of each word in the order of texts, so a text offered twice is
    // named once.
    QStringList words;
    for (const QString &strText : texts) {
        const QString strWord = KestScanWord(QLatin1String(pszOption), strText);
        if (!strWord.isEmpty() && !words.contains(strWord))
            words << strWord;
    }
    return words;
}

int EditDistance(const QString &a, const QString &b)
{
    // Levenshtein distance kept in a single row. Before row i, row[j] holds the distance between
    // the first i-1 characters of a and the first j of b, and nDiagonal carries the previous row's
    // value at j-1. For example, "mf312" against "mf-312" gives 1, a single insertion.
    std::vector<int> row(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = static_cast<int>(j);
    for (int i = 1; i <= a.size(); ++i) {
        int nDiagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int nAbove = row[static_cast<size_t>(j)];
            const int nCost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            row[static_cast<size_t>(j)] = std::min({nAbove + 1, row[static_cast<size_t>(j) - 1] + 1, nDiagonal + nCost});
            nDiagonal = nAbove;
        }
    }
    return row.back();
}
} // namespace

QString CheckOffered(const KestScanOptions &options)
{
    const TScannerAbility ability = GetScannerAbility(options.strModel);
    const TOfferMiss miss = FindUnoffered(ability, options.para);
    const QString strSource = KestScanWord(QStringLiteral("source"), options.para.strSource);
    switch (miss.kind) {
    case OfferKind::None:
        return QString();
    case OfferKind::Source:
        return QStringLiteral("%1 offers --source %2").arg(options.strModel, Words("source", miss.offered).join(QStringLiteral(", ")));
    case OfferKind::Area:
        return QStringLiteral("%1 offers --area %2 with --source %3")
            .arg(options.strModel, Words("area", miss.offered).join(QStringLiteral(", ")), strSource);
    case OfferKind::Resolution: {
        // Offered resolutions are shown as dpi numbers from GetResolution rather than as words,
        // since SetResolution accepts any whole number.
        QStringList dpis;
        for (const QString &strDpi : miss.offered)
            dpis << QString::number(GetResolution(strDpi));
        return QStringLiteral("%1 offers %2 dpi with --source %3 --mode %4")
            .arg(options.strModel, dpis.join(QStringLiteral(", ")), strSource,
                 KestScanWord(QStringLiteral("mode"), options.para.strColor));
    }
    }
    return QString();
}

QString NearestModel(const QString &strName)
{
    QString strBest;
    int nBest = 0;
    const QString strWanted = strName.toLower();
    for (const TScannerInfo *pRow = g_ScannerInfo; pRow->szModel[0] != '\0'; ++pRow) {
        const QString strModel = QString::fromUtf8(pRow->szModel);
        // The vendor's word may be left out: "mf-312" means "Kest MF-312".
        const QString strBare = strModel.section(QLatin1Char(' '), 1).toLower();
        const int nDistance = std::min(EditDistance(strWanted, strModel.toLower()), EditDistance(strWanted, strBare));
        // Only a strictly smaller distance replaces the best, so among equal distances the earlier
        // table row wins. The result is then held against max(2, length / 3) of the typed name: a
        // 9-character name may be 3 edits away, while a 4-character name may still be 2.
        if (strBest.isEmpty() || nDistance < nBest) {
            strBest = strModel;
            nBest = nDistance;
        }
    }
    // More than a few slips away is another name, not a misspelt one.
    return nBest <= std::max(2, static_cast<int>(strName.size()) / 3) ? strBest : QString();
}
