// The picture of a raw page side built row by row as its rows arrive: into
// its BMP file (through a temporary beside it) or into a picture in memory.
#pragma once

#include "bmpimage.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

// How the raw rows of a page become picture rows.
struct RowRules {
    bool bRotate180 = false;
    bool bSwap = false;       // exchange the first and third byte of pixels
    bool bHalftone = false;
    bool bDouble = false;     // every pixel twice across, every row twice down
    int nThreshold = 0;
    int nDpi = 300;

    bool operator==(const RowRules &o) const
    {
        return bRotate180 == o.bRotate180 && bSwap == o.bSwap && bHalftone == o.bHalftone && bDouble == o.bDouble
               && nThreshold == o.nThreshold && nDpi == o.nDpi;
    }
};

// Everything that decides the picture of a raw page side: two equal layouts
// turn the same rows into the same file.
struct RawPageLayout {
    QString strData;          // the data file
    int nWidth = 0;           // picture size and depth
    int nHeight = 0;
    int nBits = 24;
    int nRowBytes = 0;        // one raw row in the data file
    RowRules rules;
    bool bMargins = false;    // the margins below are whitened in every raw row
    int nSharpLeftLen = 0, nSharpTopLen = 0, nSharpRightLen = 0, nSharpBottomLen = 0;
    bool bBlankTest = false;  // blank pages are looked for
    int nRotate = 0;          // a turn of the finished picture (built in memory)

    bool operator==(const RawPageLayout &o) const
    {
        return strData == o.strData && nWidth == o.nWidth && nHeight == o.nHeight && nBits == o.nBits
               && nRowBytes == o.nRowBytes && rules == o.rules && bMargins == o.bMargins
               && nSharpLeftLen == o.nSharpLeftLen && nSharpTopLen == o.nSharpTopLen
               && nSharpRightLen == o.nSharpRightLen && nSharpBottomLen == o.nSharpBottomLen
               && bBlankTest == o.bBlankTest && nRotate == o.nRotate;
    }
    bool operator!=(const RawPageLayout &o) const { return !(*this == o); }
};

class RawPageBuilder {
public:
    // A white picture of the layout's size in strPath, its headers written
    // now; the file takes that name only when Finish completes it. False
    // when the temporary cannot be made.
    bool OpenFile(const RawPageLayout &layout, const QString &strPath, int nDpi);
    // A picture built in bmp, which must hold the layout's size and depth.
    void OpenPicture(const RawPageLayout &layout, BmpImage &bmp);
    // An unfinished file is removed.
    ~RawPageBuilder();

    // Places the next raw row (turned and reordered in place when the rules
    // ask); rows past the picture are left out.
    void AddRow(unsigned char *pRow);
    // Raw rows added so far.
    int Rows() const { return m_nRows; }

    // The rows never received stay white; the file is written out under its
    // name. False when it could not be written (nothing is left behind).
    bool Finish();
    // The blank-page test of the rows (when the layout asks for it).
    bool IsBlank() const;

private:
    void Prepare(const RawPageLayout &layout);
    // The staged row for place s in the order the picture's rows are
    // filled, made white first when bWhite.
    unsigned char *Slot(int s, bool bWhite);
    // Writes the staged rows into place.
    void Flush();
    void Abandon();

    RawPageLayout m_layout;
    qint64 m_nStride = 0;
    QByteArray m_head;
    std::unique_ptr<QFile> m_pFile;   // the temporary of a picture built in a file
    QString m_strPath;
    BmpImage *m_pBmp = nullptr;       // or the picture in memory
    bool m_bFailed = false;
    std::unique_ptr<BlankTest> m_pBlank;
    // Picture rows are filled in one order (top down, or bottom up when the
    // page is turned) and go out a window of rows at a time; place s is the
    // s-th row filled.
    std::vector<unsigned char> m_stage;
    int m_nWindow = 1;                // rows a window holds
    int m_nWindowStart = 0;           // first place of the window
    int m_nFilled = 0;                // places filled so far
    int m_nRows = 0;
};

// A raw page side on its way to its bitmap.
struct RawPage {
    RawPageLayout layout;
    std::function<void(unsigned char *, int)> treat;   // treatment of raw row i before its placement
    QFile file;                                        // the data file, read as it grows
    QIODevice *pRows = nullptr;                        // where the rows come from
    BmpImage bmp;                                      // the picture of a page turned when finished
    RawPageBuilder builder;
    std::vector<unsigned char> block;                  // rows read at a time
    bool bStuck = false;                               // converted again from the start at the hand-over

    ~RawPage();
};
