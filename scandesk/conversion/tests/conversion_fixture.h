// Shared frame of the conversion tests: a temporary data folder, page records
// and the pages a conversion hands over.
#pragma once

#include "dataobj.h"

#include <QByteArray>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

struct Converted {
    std::vector<tagTImageInfo> pages;
    QStringList failed;
    int nEmpty = 0;
};

class ConversionTest : public ::testing::Test {
protected:
    // A flatbed A4 page at 300 dpi of w x h pixels, delivered at that size,
    // colour mode given as its UI text number (14, 15 or 16).
    tagDataHandleInfo Page(int nFamily, int nColourText, int w, int h) const;

    // Writes a data file into the folder; returns its path.
    QString WriteData(const QByteArray &bytes, const QString &strName = QStringLiteral("page_001")) const;

    Converted Convert(const tagDataHandleInfo &info) const;

    // Files left in the data folder.
    QStringList Files() const;

    QTemporaryDir m_dir;
};

// Reads a page back; fails the test when Qt cannot open it.
QImage LoadPage(const tagTImageInfo &page);
