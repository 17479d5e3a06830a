// JPEG files through libjpeg: page BMP to JPEG, JPEG header sizes, and JPEG
// decoding for TIFF pages and OCR input.
#pragma once

#include <QByteArray>
#include <QString>

// Decoded JPEG: rows top first, tightly packed, 1 (grey) or 3 (RGB) components.
struct JpegRaster {
    int nWidth = 0;
    int nHeight = 0;
    int nComponents = 0;
    int nDensityX = 0;   // dots per inch when the file states them, else 0
    int nDensityY = 0;
    QByteArray rows;
};

// Baseline JPEG of a BMP page: RGB for 24-bit pages, grey otherwise, 1-bit
// rows expanded to 0/255, density in dots per inch from the BMP header.
bool SaveAsJpeg(const QString &strBmpPath, const QString &strJpegPath, int nQuality = 75);

// Pixel size and component count from the JPEG header, and the file length.
bool GetJpegSize(const QString &strPath, int &nWidth, int &nHeight, int &nComponents, qint64 &nLength);

bool ReadJPEG(const QString &strPath, JpegRaster &pixels);

// Decodes a JPEG page into a BMP (24-bit or 8-bit grey) at the given dpi.
bool JpegToBmp(const QString &strJpegPath, const QString &strBmpPath, int nDpi);
