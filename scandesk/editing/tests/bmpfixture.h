// Page BMPs as the scan conversion writes them (file-size field holding the
// pixel-data size), filled with pseudo-random pixels, for the editing tests
// and benchmark.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Bytes of a page BMP of the given depth (1, 8 or 24) and size. Stride
// padding is 0xFF and the unused low bits of a 1-bit row's last byte are 0,
// as the editing operations leave them.
QByteArray MakePageBmp(int nBits, int nWidth, int nHeight, unsigned int nSeed);

// Writes MakePageBmp to a file; false when it cannot be written.
bool WritePageBmp(const QString &strPath, int nBits, int nWidth, int nHeight, unsigned int nSeed);

// Little-endian header fields.
void Put16(QByteArray &bmp, int nOffset, quint16 v);
void Put32(QByteArray &bmp, int nOffset, quint32 v);

QByteArray ReadAll(const QString &strPath);
bool WriteAll(const QString &strPath, const QByteArray &bytes);

// The file as Qt reads it, in 32-bit RGB for comparing.
QImage LoadRgb(const QString &strPath);
