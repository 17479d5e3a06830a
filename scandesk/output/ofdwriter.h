// OFD documents: one full-page JPEG per page, laid out as the OFD 2016
// package (OFD.xml, Doc_0 with its resources and pages), built in a private
// work folder and packed with minizip.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

#include "scantypes.h"

// Writes the pages in order into the OFD package strPackage. The parts are
// built in a fresh private folder inside strWorkBase (the data folder), which
// is removed afterwards. onPage(k) follows each converted page; a set cancel
// flag stops between pages. False on any failure.
bool WriteOfdDocument(const QList<TImageInfo> &pages, const QString &strPackage, const QString &strWorkBase,
                      const std::function<void(int)> &onPage = {}, const std::atomic<bool> *pCancel = nullptr);
