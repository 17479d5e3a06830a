// The reader of kest-scan's page stream ("kest-page W H DEPTH CHANNELS
// BYTES_PER_LINE DPI" and the rows): bytes are fed as they come from the
// pipe and each finished page side is handed out as an image. A header that
// does not parse or announces an absurd page ends the stream with an error,
// so that a broken child can cost neither a crash nor a huge allocation.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

class EsclPageStream {
public:
    // Takes the next bytes; false once the stream is broken (Error() says why).
    bool Feed(const char *pData, qint64 nSize);
    // The pages finished so far, in stream order, taken out.
    QList<QImage> TakePages();
    // Whether the stream stopped inside a page or its header.
    bool InsidePage() const { return !m_header.isEmpty() || !m_page.isNull(); }
    QString Error() const { return m_strError; }

private:
    bool ReadHeader();
    void CopyRows(const char *&pData, qint64 &nSize);

    QByteArray m_header;        // header text so far
    QImage m_page;              // the page being read
    int m_nBytesPerLine = 0;
    int m_nRow = 0;             // rows complete
    int m_nInRow = 0;           // bytes of row m_nRow so far
    QList<QImage> m_done;
    QString m_strError;
};
