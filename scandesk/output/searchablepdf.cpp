// The searchable PDF's objects: catalog, page tree, one invisible-text font
// shared by all pages, then per page its object, content stream and image.
#include "searchablepdf.h"

#include <QFile>
#include <QVector>

#include "jpegfile.h"

namespace {
// Object numbers of the shared part; page k uses kFirstPageObject + 3k and
// the two after it.
enum {
    // Objects 1 to 8 are written first under these fixed numbers, and the font dictionaries refer
    // to each other by literal numbers (4 0 R, 5 0 R, 6 0 R, 7 0 R, 8 0 R), so renumbering the
    // enum means editing those strings too. kFirstPageObject is 9, so pages use objects 9, 12, 15
    // and so on, each with its content stream at +1 and its image at +2.
    kCatalog = 1, kPages, kFont, kCidFont, kCidToGid, kToUnicode, kDescriptor, kFontFile, kFirstPageObject
};
// Every glyph advances half an em (the font's default width, 500 units).
constexpr double kGlyphAdvance = 0.5;

// The 'f' format with three decimals keeps every number in plain fixed notation. PDF syntax has no
// exponent form.
QByteArray Number(double v)
{
    return QByteArray::number(v, 'f', 3);
}

// Every character code maps to glyph 1, the font's blank glyph.
QByteArray CidToGidMap()
{
    // The map holds one two-byte big-endian glyph index for each character code from 0 to 65535.
    // Only the odd (low) byte of each pair is set, so every entry reads 1.
    QByteArray map(2 * 65536, '\0');
    for (int i = 1; i < map.size(); i += 2)
        map[i] = 1;
    // qCompress puts a four-byte big-endian length before the zlib data. Dropping it leaves the
    // plain zlib stream that /FlateDecode expects.
    return qCompress(map, 9).mid(4);   // a zlib stream without Qt's length prefix
}

// Character codes are UTF-16 code units: the map gives each code itself.
QByteArray ToUnicodeCMap()
{
    // The codespace declares every character code as exactly two bytes, which matches the
    // Identity-H encoding of the Type0 font.
    QByteArray cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    // Ranges may not cross a change of the first byte; at most 100 a block.
    for (int nFirst = 0; nFirst < 256; nFirst += 100) {
        // The 256 possible first bytes are split into blocks of 100, 100 and 56 ranges.
        const int nCount = qMin(100, 256 - nFirst);
        cmap += QByteArray::number(nCount) + " beginbfrange\n";
        for (int b = nFirst; b < nFirst + nCount; ++b) {
            // For b = 10, hi is "0A", which gives the line <0A00> <0AFF> <0A00>: codes 0A00 to
            // 0AFF map, in order, to the same Unicode values.
            const QByteArray hi = QByteArray::number(b, 16).rightJustified(2, '0').toUpper();
            cmap += "<" + hi + "00> <" + hi + "FF> <" + hi + "00>\n";
        }
        cmap += "endbfrange\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return cmap;
}

// Each UTF-16 code unit becomes four uppercase hex digits, so "Ab" gives 00410062. A surrogate
// pair becomes two codes, and the ToUnicode map passes both through unchanged.
QByteArray Utf16Hex(const QString &str)
{
    QByteArray hex;
    for (QChar c : str)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

// The page's drawing: the picture over the whole page, then the runs of
// every line in invisible ink (render mode 3).
QByteArray PageContent(const SearchablePage &page, double fWidth, double fHeight)
{
    // This factor turns picture pixels into points: at 300 dpi, one pixel is 0.24 pt.
    const double fScale = 72.0 / page.nDpi;
    // The cm matrix scales the image's unit square up to the whole page, and q/Q keep that matrix
    // from applying to the text. Render mode 3 paints nothing, yet the text can still be found and
    // extracted.
    QByteArray content = "q " + Number(fWidth) + " 0 0 " + Number(fHeight) + " 0 0 cm /Im1 Do Q\nBT\n3 Tr\n";
    for (const OcrLine &line : page.lines) {
        for (const OcrWord &run : JoinIdeographicWords(line)) {
            const int nUnits = run.strText.size();
            const double fSize = run.box.height() * fScale;
            const double fRunWidth = run.box.width() * fScale;
            // Empty runs and boxes with no height are skipped. This also keeps the stretch
            // division below from dividing by zero.
            if (nUnits == 0 || fSize <= 0)
                continue;
            // Tz is set so that the run's natural width (units × size × 0.5) equals its box width.
            // Example: a box 600 px wide and 50 px high holding 4 units, at 300 dpi, gives size 12
            // pt and width 144 pt, so the stretch is 100 × 144 / 24 = 600.
            const double fStretch = 100.0 * fRunWidth / (nUnits * fSize * kGlyphAdvance);
            // PDF y grows upward from the page bottom, while picture y grows downward, so the
            // box's bottom edge (top + height) is flipped. Example: on a 792 pt page, a box bottom
            // at 1000 px (300 dpi) gives 792 − 240 = 552.
            const double fBaseline = fHeight - (run.box.top() + run.box.height()) * fScale;
            content += "/F1 " + Number(fSize) + " Tf " + Number(fStretch) + " Tz 1 0 0 1 " +
                       Number(run.box.left() * fScale) + " " + Number(fBaseline) + " Tm <" + Utf16Hex(run.strText) +
                       "> Tj\n";
        }
    }
    content += "ET\n";
    return content;
}

// PdfFile writes objects one after another and records each one's byte offset for the
// cross-reference table in Finish. Write failures are collected in one flag instead of being
// checked at every call.
class PdfFile {
public:
    explicit PdfFile(const QString &strPath) : m_file(strPath) {}
    bool Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Truncate); }
    void Write(const QByteArray &bytes)
    {
        // The flag is never cleared, so a single short write anywhere makes Finish return false.
        if (m_file.write(bytes) != bytes.size())
            m_bFailed = true;
    }
    void Object(int nObject, const QByteArray &body)
    {
        if (m_offsets.size() <= nObject)
            m_offsets.resize(nObject + 1);
        // The offset is taken before writing, so it points at the "n 0 obj" line. The vector is
        // indexed by object number, and index 0 stays unused for the free head entry of the xref.
        m_offsets[nObject] = m_file.pos();
        Write(QByteArray::number(nObject) + " 0 obj\n" + body + "\nendobj\n");
    }
    void Stream(int nObject, const QByteArray &dictionary, const QByteArray &data)
    {
        // /Length is the byte count of the data exactly as it is written, which is what a reader
        // uses to find endstream.
        Object(nObject, "<< " + dictionary + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data +
                            "\nendstream");
    }
    // Cross-reference section and trailer; true when all was written.
    bool Finish()
    {
        // startxref must give the byte offset where the xref keyword begins, so the position is
        // read before anything of the section is written.
        const qint64 nXref = m_file.pos();
        Write("xref\n0 " + QByteArray::number(m_offsets.size()) + "\n0000000000 65535 f \n");
        // Each entry is exactly 20 bytes: a 10-digit offset, a space, a 5-digit generation, " n",
        // a space and a newline. The table relies on every object number up to the highest having
        // been written.
        for (int n = 1; n < m_offsets.size(); ++n)
            Write(QByteArray::number(m_offsets[n]).rightJustified(10, '0') + " 00000 n \n");
        Write("trailer\n<< /Size " + QByteArray::number(m_offsets.size()) + " /Root 1 0 R >>\nstartxref\n" +
              QByteArray::number(nXref) + "\n%%EOF\n");
        // The flush result counts too, so data still held in the buffer when the disk fills also
        // fails the call.
        return !m_bFailed && m_file.flush();
    }
    // QFile::remove closes the file before deleting it.
    void Discard() { m_file.remove(); }

private:
    QFile m_file;
    QVector<qint64> m_offsets;
    bool m_bFailed = false;
};
} // namespace

bool WriteSearchablePdf(const QList<SearchablePage> &pages, const QByteArray &glyphlessFont, const QString &strTarget)
{
    if (pages.isEmpty() || glyphlessFont.isEmpty())
        return false;
    PdfFile pdf(strTarget);
    if (!pdf.Open())
        return false;
    // The second comment line carries bytes above 127 so that tools treat the file as binary.
    pdf.Write("%PDF-1.5\n%\xE2\xE3\xCF\xD3\n");
    QByteArray kids;
    // The page tree is written before any page, so the page object numbers are worked out in
    // advance. For two pages the list is "9 0 R 12 0 R ".
    for (int k = 0; k < pages.size(); ++k)
        kids += QByteArray::number(kFirstPageObject + 3 * k) + " 0 R ";
    pdf.Object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(kPages, "<< /Type /Pages /Kids [ " + kids + "] /Count " + QByteArray::number(pages.size()) + " >>");
    pdf.Object(kFont, "<< /Type /Font /Subtype /Type0 /BaseFont /GlyphLessFont /Encoding /Identity-H "
                      "/DescendantFonts [ 4 0 R ] /ToUnicode 6 0 R >>");
    pdf.Object(kCidFont, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /GlyphLessFont "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                         "/FontDescriptor 7 0 R /CIDToGIDMap 5 0 R /DW 500 >>");
    pdf.Stream(kCidToGid, "/Filter /FlateDecode", CidToGidMap());
    pdf.Stream(kToUnicode, QByteArray(), ToUnicodeCMap());
    pdf.Object(kDescriptor, "<< /Type /FontDescriptor /FontName /GlyphLessFont /Flags 5 /FontBBox [ 0 0 500 1000 ] "
                            "/ItalicAngle 0 /Ascent 1000 /Descent -1 /CapHeight 1000 /StemV 80 /FontFile2 8 0 R >>");
    // /Length1 is the font program's uncompressed size. Here it equals the stream length because
    // no filter is applied.
    pdf.Stream(kFontFile, "/Length1 " + QByteArray::number(glyphlessFont.size()), glyphlessFont);

    for (int k = 0; k < pages.size(); ++k) {
        const SearchablePage &page = pages[k];
        int nWidth = 0, nHeight = 0, nComponents = 0;
        qint64 nLength = 0;
        QFile jpeg(page.strJpeg);
        // The dpi is checked first because the page size divides by it. Only one-component (grey)
        // or three-component (RGB) JPEGs are embedded.
        const bool bRead = page.nDpi > 0 && GetJpegSize(page.strJpeg, nWidth, nHeight, nComponents, nLength) &&
                           (nComponents == 1 || nComponents == 3) && jpeg.open(QIODevice::ReadOnly);
        const QByteArray picture = bRead ? jpeg.readAll() : QByteArray();
        // If any check fails, or the bytes read differ from the length GetJpegSize gave, the whole
        // file is dropped. A page cannot be skipped here, because the page tree already lists
        // every page.
        if (picture.isEmpty() || picture.size() != nLength) {
            pdf.Discard();
            return false;
        }
        // Example: 2480 px at 300 dpi gives 595.2 pt.
        const double fWidth = nWidth * 72.0 / page.nDpi;
        const double fHeight = nHeight * 72.0 / page.nDpi;
        const int nPage = kFirstPageObject + 3 * k;
        pdf.Object(nPage, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + Number(fWidth) + " " + Number(fHeight) +
                              " ] /Contents " + QByteArray::number(nPage + 1) + " 0 R /Resources << /XObject << /Im1 " +
                              QByteArray::number(nPage + 2) + " 0 R >> /Font << /F1 3 0 R >> >> >>");
        pdf.Stream(nPage + 1, QByteArray(), PageContent(page, fWidth, fHeight));
        // The JPEG file's bytes go in unchanged, decoded by the reader through /DCTDecode. The
        // colour space follows the component count.
        pdf.Stream(nPage + 2,
                   "/Type /XObject /Subtype /Image /Width " + QByteArray::number(nWidth) + " /Height " +
                       QByteArray::number(nHeight) + " /ColorSpace " +
                       (nComponents == 3 ? "/DeviceRGB" : "/DeviceGray") + " /BitsPerComponent 8 /Filter /DCTDecode",
                   picture);
    }
    if (!pdf.Finish()) {
        pdf.Discard();
        return false;
    }
    return true;
}
