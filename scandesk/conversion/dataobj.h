// DataObj: turns the data file of every finished page into a BMP beside it
// and hands the page to the image list.
#pragma once

#include "rawpagebuilder.h"
#include "scantypes.h"

#include <QObject>
#include <QVariant>

#include <map>
#include <memory>
#include <vector>

class ScanObj;
class QFile;
class QIODevice;

// The BMP beside a data file: ".dat" replaced by ".bmp".
QString BmpPathOf(const QString &strData);

// Bits per pixel of a colour-mode text: 24, 8, or 1 for the rest.
int BitsOfColour(const QString &strColor);

// Rows of a page: pRows when given (decoded pages), else the data file
// opened; null (logged) when it cannot be opened.
QIODevice *OpenRows(QFile &src, QIODevice *pRows);

class DataObj : public QObject {
    Q_OBJECT
public:
    explicit DataObj(QObject *parent = nullptr);

    // Registers "DataHandleInfo" and "TImageInfo" for queued connections.
    static void RegisterTypes();

    // Bounds of a page at dpi: the longest side of the largest scannable
    // area with a margin; sizes beyond it are refused.
    static qint64 MaxSide(int nDpi);

    // Takes the pages of the engine: as their data is written, when they are
    // handed over and when they are dropped.
    void ConnectEngine(ScanObj *pEngine);

public slots:
    // One page (a tagDataHandleInfo); its back side follows when bDuplex.
    // Each converted side emits AddImage_sig, each dropped side
    // ConvertFailed_sig; the data files are gone afterwards.
    void DataHandle(QVariant var);
    // The engine has written nBytes of the data file strFile of the page
    // (a tagDataHandleInfo as it stands): raw pages are converted as their
    // rows come, and finished at their hand-over.
    void DataWritten(QVariant info, QString strFile, qint64 nBytes);
    // The engine dropped the data file strFile: what was begun of its
    // bitmap goes too.
    void DataDiscarded(QString strFile);

signals:
    void AddImage_sig(QVariant info);          // a tagTImageInfo
    void SendEmpty_sig();                      // a page was found blank
    void ConvertFailed_sig(QString strFile);   // the side's data file could not be converted

private:
    bool RawDataToBmp(const tagDataHandleInfo &info, bool back, QIODevice *pRows = nullptr);
    bool RawDataToBmp_L(const tagDataHandleInfo &info);
    bool RawDataToBmp_K(const tagDataHandleInfo &info, bool back, QIODevice *pRows = nullptr);
    bool DataHandle_Jpeg(const tagDataHandleInfo &info, bool back);
    bool JpegToRawData(tagDataHandleInfo &info, const QString &strFile, std::vector<unsigned char> &rows);

    void ImgSharp(const tagDataHandleInfo &info, unsigned char *pData, int nRows, int nFirstRow, int nRowPixels);
    void ImgGamma(const tagDataHandleInfo &info, int nRows, int nRowPixels, unsigned char *pData);

    static bool PageFits(const tagDataHandleInfo &info, int nReportHeight);
    // PageFits, with a log line when it does not.
    bool SizesFit(const tagDataHandleInfo &info, int nReportHeight) const;
    // The raw page of layout, its rows from pRows or else its data file,
    // begun; null (logged) when a file cannot be opened.
    std::unique_ptr<RawPage> BeginRawPage(const tagDataHandleInfo &info, const RawPageLayout &layout,
                                          QIODevice *pRows);
    // Writes the bitmap and hands the page over.
    bool Finish(const tagDataHandleInfo &info, BmpImage &bmp, const QString &strBmp, bool bBlank);
    // The image entry of a written bitmap of w x h pixels.
    void Publish(const tagDataHandleInfo &info, const QString &strBmp, int w, int h, bool bBlank);

    std::map<QString, std::unique_ptr<RawPage>> m_growing;   // raw pages being written, by data file
};
