// A searchable PDF: each page's picture (a JPEG file, embedded as it is)
// under its recognised text in invisible ink. The text uses a font without
// visible glyphs (the OCR program's own "pdf.ttf"), whose glyph advances are
// stretched so that each run covers its box on the picture: PDF text tools
// then find, select and copy the words where they stand, and an ideographic
// run reads as one word.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "ocrwords.h"

struct SearchablePage {
    QString strJpeg;          // the picture
    int nDpi = 0;             // of the picture and of the word boxes
    QList<OcrLine> lines;     // recognised text, in picture pixels
};

// Writes strTarget. glyphlessFont: the TrueType font file's bytes. False
// when a picture cannot be read or the file cannot be written (a partly
// written file is removed).
bool WriteSearchablePdf(const QList<SearchablePage> &pages, const QByteArray &glyphlessFont, const QString &strTarget);
