// The PXM page stream of the L families: text markers ("BLOCK=n BYTES\n",
// "NEWFILE", "JOBDONE", "JOBCANCEL") between binary blocks, the first block
// of every page opening with a PNM header that gives the page's size.
#pragma once

#include <QByteArray>

class PxmStream {
public:
    enum Event {
        NeedMore,    // the buffered bytes end before the next event
        Header,      // a page header: nWidth, nHeight, nDpiX, nDpiY are set
        Data,        // page bytes
        NewFile,     // the next page begins
        JobDone,
        JobCancel,
        Error,       // text that is no marker, or a length out of bounds
    };

    // Largest block a device may announce.
    static constexpr qint64 kMaxBlock = 64ll << 20;

    void Append(const QByteArray &bytes) { m_buffer.append(bytes); }
    // Takes the next event from the buffered bytes; Data bytes go to data
    // (each Data event carries at least one byte).
    Event Next(QByteArray &data);
    bool Buffered() const { return !m_buffer.isEmpty(); }

    int nWidth = 0;
    int nHeight = 0;
    int nDpiX = 0;
    int nDpiY = 0;

private:
    Event Marker();
    Event PageHeader();

    QByteArray m_buffer;
    qint64 m_nBlockRemain = 0;
    bool m_bPageStart = true;   // the next block opens with a page header
};
