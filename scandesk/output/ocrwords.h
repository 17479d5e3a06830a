// The words the OCR program recognised on each page (its TSV output), and
// the text runs a searchable PDF lays over the picture: one run per word,
// except that words meeting between two ideographs (Chinese, Japanese) join
// into one run. The program splits such text where the glyphs stand apart,
// but the reader sees one word, and PDF text tools must find it whole.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>

struct OcrWord {
    QRect box;       // in page pixels, origin top left
    QString strText;
};

// The words of one text line, left to right.
using OcrLine = QList<OcrWord>;

// Lines of each page, pages in order from the TSV's page numbers 1 to
// nPages (rows of other pages, malformed rows and empty words are skipped).
QList<QList<OcrLine>> ParseOcrTsv(const QByteArray &tsv, int nPages);

// The runs of one line: a word joins the run before it when the run's last
// character and the word's first are both ideographic; the run's box then
// covers both. Other words start runs of their own.
QList<OcrWord> JoinIdeographicWords(const OcrLine &line);
