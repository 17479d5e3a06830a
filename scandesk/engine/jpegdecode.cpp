// JPEG decoding from memory; library errors come back through a jump to the
// caller instead of ending the process.
#include "jpegdecode.h"

#include "jpegerrors.h"

bool DecodeJpeg(const unsigned char *pData, size_t nLen, JpegPixels pixels, qint64 nMaxSide,
                std::vector<unsigned char> &rows, int &w, int &h)
{
    jpeg_decompress_struct cinfo;
    return RunJpeg(reinterpret_cast<j_common_ptr>(&cinfo), [&] {
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, pData, static_cast<unsigned long>(nLen));
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = pixels == JpegPixels::Grey ? JCS_GRAYSCALE : JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const qint64 nWidth = cinfo.output_width;
        const qint64 nHeight = cinfo.output_height;
        if (nWidth <= 0 || nHeight <= 0 || nWidth > nMaxSide || nHeight > nMaxSide)
            return false;
        const qint64 nRowBytes = nWidth * cinfo.output_components;
        rows.assign(static_cast<size_t>(nRowBytes * nHeight), 255);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW line = rows.data() + cinfo.output_scanline * nRowBytes;
            jpeg_read_scanlines(&cinfo, &line, 1);
        }
        jpeg_finish_decompress(&cinfo);
        // The library fills what is missing and goes on with a warning: data
        // cut short (even with an end marker after the cut) is no whole page.
        if (cinfo.err->num_warnings > 0)
            return false;
        w = static_cast<int>(nWidth);
        h = static_cast<int>(nHeight);
        return true;
    });
}
