// libFuzzer target: the image block headers of an M family page, on any
// bytes: a page side of blocks, each a 24-byte header and a data length.
// A block taken onto the page carries exactly the rows it announces and
// goes on where the last one ended, with the page's width.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "mprotocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    constexpr size_t kStep = 24 + 4;   // block header and its data length
    PageSoFar page;
    for (size_t at = 0; at + kStep <= size; at += kStep) {
        const ImageBlock block = DecodeImageBlock(reinterpret_cast<const char *>(data + at));
        uint32_t nBytes = 0;
        std::memcpy(&nBytes, data + at + 24, 4);
        const int nBytesPerPixel = (data[at] & 1) ? 3 : 1;
        if (!BlockHoldsItsRows(block, nBytes, nBytesPerPixel) || !BlockFitsPage(block, page))
            return 0;   // the job would end with a device error here
        const bool bJpeg = block.DataType == kJpegDataType;
        if (!bJpeg && qint64(block.NumberOfRows) * block.PixelsPerRowPadded * nBytesPerPixel != nBytes)
            abort();
        if (page.bStarted && block.NumberOfRows > 0 && block.PixelsPerRowPadded != page.nWidth)
            abort();
        if (!bJpeg && block.RowNumber != page.nRows)
            abort();
        if (!page.bStarted || block.NumberOfRows > 0)
            page.nWidth = block.PixelsPerRowPadded;
        page.bStarted = true;
        page.bJpeg = bJpeg;
        page.nRows = bJpeg ? block.NumberOfRows : page.nRows + block.NumberOfRows;
    }
    return 0;
}
