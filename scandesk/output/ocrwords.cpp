// OCR words from TSV rows, and ideographic words joined into runs.
#include "ocrwords.h"

#include <QMap>

#include <tuple>

namespace {
// Columns of the program's TSV output.
enum {
    // Column indexes in TSV field order; kColumns is their count (twelve), so a row with fewer
    // cells is never read.
    kLevel, kPage, kBlock, kPar, kLine, kWord, kLeft, kTop, kWidth, kHeight, kConf, kText, kColumns
};
constexpr int kWordLevel = 5;
// Boxes whose right or bottom edge passes 1 << 20 (1048576) pixels are dropped along with negative
// origins.
constexpr int kMaxCoordinate = 1 << 20;

bool IsIdeographic(uint code)
{
    const QChar::Script script = QChar::script(code);
    if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
        return true;
    // CJK punctuation and full-width forms, which sit in ideographic text.
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF00 && code <= 0xFFEF);
}

uint FirstCode(const QString &str)
{
    // toUcs4 keeps a character outside the basic plane as one code; an empty string yields 0,
    // which IsIdeographic rejects, so an empty run never joins.
    return str.toUcs4().value(0);
}

uint LastCode(const QString &str)
{
    const QVector<uint> codes = str.toUcs4();
    return codes.isEmpty() ? 0 : codes.last();
}
} // namespace

QList<QList<OcrLine>> ParseOcrTsv(const QByteArray &tsv, int nPages)
{
    // Keyed by (block, paragraph, line) so that the reading order of the
    // program's numbering is kept.
    using LinesOfPage = QMap<std::tuple<int, int, int>, OcrLine>;
    QList<LinesOfPage> byLine;
    for (int k = 0; k < nPages; ++k)
        byLine.append(LinesOfPage());
    for (const QByteArray &row : tsv.split('\n')) {
        const QList<QByteArray> cells = row.split('\t');
        // A row whose leading columns are not numbers, such as a header line, passes this size
        // test but fails the number parse below.
        if (cells.size() < kColumns)
            continue;
        bool bOk = false;
        int numbers[kText];
        // Only the columns before the confidence are parsed; the first non-number breaks out with
        // bOk false, and the row is dropped.
        for (int c = 0; c < kConf; ++c) {
            numbers[c] = cells[c].trimmed().toInt(&bOk);
            if (!bOk)
                break;
        }
        if (!bOk || numbers[kLevel] != kWordLevel)
            continue;
        // TSV page numbers count from 1, so page 1 lands in byLine[0].
        const int nPage = numbers[kPage] - 1;
        // The text is every cell from kText on, rejoined with tabs, so a word that itself contains
        // a tab stays whole.
        const QString strText = QString::fromUtf8(cells.mid(kText).join('\t')).trimmed();
        const QRect box(numbers[kLeft], numbers[kTop], numbers[kWidth], numbers[kHeight]);
        if (nPage < 0 || nPage >= nPages || strText.isEmpty() || box.width() <= 0 || box.height() <= 0 ||
            box.left() < 0 || box.top() < 0 || box.right() > kMaxCoordinate || box.bottom() > kMaxCoordinate)
            continue;
        byLine[nPage][std::make_tuple(numbers[kBlock], numbers[kPar], numbers[kLine])].append({box, strText});
    }
    QList<QList<OcrLine>> pages;
    for (const auto &lines : byLine)
        pages.append(lines.values());
    return pages;
}

QList<OcrWord> JoinIdeographicWords(const OcrLine &line)
{
    QList<OcrWord> runs;
    for (const OcrWord &word : line) {
        // Example: run "中" and word "文" become "中文" with the union of both boxes; a following word
        // "abc" starts its own run.
        if (!runs.isEmpty() && IsIdeographic(LastCode(runs.last().strText)) && IsIdeographic(FirstCode(word.strText))) {
            runs.last().strText += word.strText;
            runs.last().box |= word.box;
            continue;
        }
        runs.append(word);
    }
    return runs;
}
