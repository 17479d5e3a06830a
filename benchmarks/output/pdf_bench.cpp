// Merges JPEG files into one PDF with the save pipeline's PDF writer, each
// page at 300 dpi, as a merged PDF save does with JPEG pages.
#include <QFile>

#include <cstdio>

#include "jpegfile.h"
#include "pdfwriter.h"

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: pdf_bench OUT.pdf PAGE.jpg...\n");
        return 1;
    }
    _ST_PDF *pDoc = PDF_BeginDocument(2480, 3508);
    for (int i = 2; i < argc; ++i) {
        int nWidth = 0, nHeight = 0, nComponents = 0;
        qint64 nLength = 0;
        if (!GetJpegSize(QFile::decodeName(argv[i]), nWidth, nHeight, nComponents, nLength)
            || PDF_AddJpeg(pDoc, static_cast<uint64_t>(nWidth), static_cast<uint64_t>(nHeight), 300,
                           static_cast<uint64_t>(nLength), argv[i], nComponents == 3 ? COLORMODE_COLOR : COLORMODE_GRAY) != PDF_OK) {
            std::fprintf(stderr, "pdf_bench: cannot add %s\n", argv[i]);
            PDF_ToFile(pDoc, 0, nullptr);
            return 1;
        }
    }
    uint64_t nSize = 0;
    if (PDF_EndDocument(pDoc, &nSize) != PDF_OK || PDF_ToFile(pDoc, nSize, argv[1]) != PDF_OK) {
        std::fprintf(stderr, "pdf_bench: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
