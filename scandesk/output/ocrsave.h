// Text recognition of pages by the outside OCR program: a searchable PDF
// (the pictures under the words the program found, written here) or a plain
// text file (written by the program). The program is started with an
// argument list, never through a shell; intermediate files live in a private
// folder.
#pragma once

#include <QList>
#include <QString>

#include <atomic>

#include "scantypes.h"

enum OcrOutput { OcrOutput_Pdf, OcrOutput_Text };

// Whether the language is one the package ships data for: "eng",
// "chi_sim", or both joined by "+".
bool IsOcrLanguage(const QString &strLang);

// Recognises the pages in order and writes strTarget (ending in ".pdf" or
// ".txt"; the program adds the suffix to the name it is given). Blank pages
// are skipped. strWorkBase is the data folder, where the TIFF copies and the
// page list are made. Returns 1 when written, 0 when every page was blank
// (nothing written), -1 on failure or cancel.
int SaveOcr(const QList<TImageInfo> &pages, const QString &strTarget, const QString &strLang, OcrOutput output,
            const QString &strWorkBase, const std::atomic<bool> *pCancel = nullptr);
