/* PCL XL constructs: one function per operator sequence the encoder emits,
 * in binary low-byte-first encoding. */
#include <stdio.h>
#include "encoder_internal.h"

namespace {

/* Data type tags and attribute numbers used below. */
enum : unsigned {
    // Each value is written as its type tag followed by the value. The _XY tags carry two values
    // and the BOX tag four. A tag is always written before the attribute id that it feeds.
    T_UBYTE = 0xC0, T_UINT16 = 0xC1, T_UINT32 = 0xC2, T_SINT16 = 0xC3, T_SINT32 = 0xC4,
    T_UBYTE_XY = 0xD0, T_UINT16_XY = 0xD1, T_UINT32_XY = 0xD2, T_SINT16_XY = 0xD3,
    T_SINT32_XY = 0xD4, T_REAL32_XY = 0xD5, T_SINT16_BOX = 0xE3,
    T_DATA_LENGTH = 0xFA, T_DATA_LENGTH_BYTE = 0xFB,
};

enum : unsigned {
    A_COLOR_SPACE = 0x03, A_PAGE_ANGLE = 0x29, A_PAGE_ORIGIN = 0x2A, A_PAGE_SCALE = 0x2B,
    A_PAGE_COPIES = 0x31, A_BOUNDING_BOX = 0x42, A_POINT = 0x4C, A_CLIP_REGION = 0x53,
    A_COLOR_DEPTH = 0x62, A_BLOCK_HEIGHT = 0x63, A_COLOR_MAPPING = 0x64,
    A_COMPRESS_MODE = 0x65, A_DESTINATION_SIZE = 0x67, A_SOURCE_HEIGHT = 0x6B,
    A_SOURCE_WIDTH = 0x6C, A_START_LINE = 0x6D, A_MEASURE = 0x86, A_SOURCE_TYPE = 0x88,
    A_UNITS_PER_MEASURE = 0x89, A_DATA_ORG = 0x82, A_ERROR_REPORT = 0x8F,
};

enum : unsigned {
    OP_BEGIN_SESSION = 0x41, OP_END_SESSION = 0x42, OP_END_PAGE = 0x44,
    OP_OPEN_DATA_SOURCE = 0x48, OP_CLOSE_DATA_SOURCE = 0x49, OP_SET_CLIP_RECTANGLE = 0x68,
    OP_SET_COLOR_SPACE = 0x6A, OP_SET_CURSOR = 0x6B, OP_SET_PAGE_ORIGIN = 0x75,
    OP_SET_PAGE_ROTATION = 0x76, OP_SET_PAGE_SCALE = 0x77, OP_BEGIN_IMAGE = 0xB0,
    OP_READ_IMAGE = 0xB1, OP_END_IMAGE = 0xB2,
};

// Sent at the start of the header through %s, and after EndSession without its terminator (sizeof
// - 1).
const char kUel[] = "\x1b%-12345X";

// Each coordinate is cast to unsigned short, so a negative value keeps its 16-bit two's-complement
// pattern under the signed BOX tag. The order is left, top, right, bottom. Both the clip rectangle
// and the bounding box use this helper.
PxlBytes &box16(PxlBytes &b, const TRect16 *r)
{
    return b.u8(T_SINT16_BOX).u16((unsigned short)r->left).u16((unsigned short)r->top)
        .u16((unsigned short)r->right).u16((unsigned short)r->bottom).attr(A_BOUNDING_BOX);
}

}  // namespace

extern "C" {

// The header is the exit string, a PJL resolution line taken from xres, the language switch, and
// the stream's header line. n is the formatted length, so the terminating zero is not sent.
int PCLXL_WriteHeader(LPDEVDATA pdev)
{
    char text[160];
    int n = snprintf(text, sizeof text,
                     "%s@PJL SET RESOLUTION=%d\n@PJL ENTER LANGUAGE=PCLXL\n) HP-PCL XL;2;1;\n",
                     kUel, pdev->jobinfo.xres);
    return SendData(pdev, (unsigned char *)text, n);
}

// The attributes come first and the operator byte last, because each operator takes the attributes
// written just before it.
int PCLXL_BeginSession(LPDEVDATA pdev, int xres, int yres)
{
    PxlBytes b;
    b.u8(T_UINT16_XY).u16(xres).u16(yres).attr(A_UNITS_PER_MEASURE);
    b.u8(T_UBYTE).u8(0).attr(A_MEASURE);            /* eInch */
    b.u8(T_UBYTE).u8(3).attr(A_ERROR_REPORT);       /* eBackChAndErrPage */
    return b.u8(OP_BEGIN_SESSION).send(pdev);
}

int PCLXL_OpenDataSource(LPDEVDATA pdev)
{
    PxlBytes b;
    b.u8(T_UBYTE).u8(0).attr(A_SOURCE_TYPE);        /* eDefaultDataSource */
    b.u8(T_UBYTE).u8(1).attr(A_DATA_ORG);           /* eBinaryLowByteFirst */
    return b.u8(OP_OPEN_DATA_SOURCE).send(pdev);
}

// Header, session and data source must go out in this order. && stops at the first failure and
// returns 0. Resolutions are cut to 16 bits to fit the UINT16_XY pair, so 600 stays 600.
int PCLXL_WriteBeginJob(LPDEVDATA pdev)
{
    return PCLXL_WriteHeader(pdev) &&
           PCLXL_BeginSession(pdev, pdev->jobinfo.xres & 0xFFFF, pdev->jobinfo.yres & 0xFFFF) &&
           PCLXL_OpenDataSource(pdev);
}

int PCLXL_CloseDataSource(LPDEVDATA pdev)
{
    return PCLXL_SetOperator(pdev, OP_CLOSE_DATA_SOURCE);
}

// The operator byte and the exit string go out in one buffer, which returns the printer to its job
// language.
int PCLXL_EndSession(LPDEVDATA pdev)
{
    PxlBytes b;
    b.u8(OP_END_SESSION).text(kUel, sizeof kUel - 1);
    return b.send(pdev);
}

int PCLXL_EndPage(LPDEVDATA pdev, int copies)
{
    PxlBytes b;
    return b.u8(T_UINT16).u16(copies).attr(A_PAGE_COPIES).u8(OP_END_PAGE).send(pdev);
}

// The cursor is moved to (x, y) before BeginImage, so the image is placed there. The source sizes
// are raster pixels, and the destination size is in session units.
int PCLXL_SetBeginImage(LPDEVDATA pdev, int mapping, int depth, int x, int y,
                        int dstWidth, int dstHeight, int srcWidth, int srcHeight)
{
    PxlBytes b;
    b.u8(T_SINT16_XY).u16(x).u16(y).attr(A_POINT).u8(OP_SET_CURSOR);
    b.u8(T_UBYTE).u8(mapping).attr(A_COLOR_MAPPING);
    b.u8(T_UBYTE).u8(depth).attr(A_COLOR_DEPTH);
    b.u8(T_UINT16).u16(srcWidth).attr(A_SOURCE_WIDTH);
    b.u8(T_UINT16).u16(srcHeight).attr(A_SOURCE_HEIGHT);
    b.u8(T_UINT16_XY).u16(dstWidth).u16(dstHeight).attr(A_DESTINATION_SIZE);
    return b.u8(OP_BEGIN_IMAGE).send(pdev);
}

// The last bytes are a 32-bit data-length tag. The caller must follow it with exactly length bytes
// of image data before the next operator.
int PCLXL_SetReadImage(LPDEVDATA pdev, int startLine, int blockHeight, int compression,
                       unsigned int length)
{
    PxlBytes b;
    b.u8(T_UINT16).u16(startLine).attr(A_START_LINE);
    b.u8(T_UINT16).u16(blockHeight).attr(A_BLOCK_HEIGHT);
    b.u8(T_UBYTE).u8(compression).attr(A_COMPRESS_MODE);
    b.u8(OP_READ_IMAGE).u8(T_DATA_LENGTH).u32(length);
    return b.send(pdev);
}

int PCLXL_EndImage(LPDEVDATA pdev)
{
    return PCLXL_SetOperator(pdev, OP_END_IMAGE);
}

int PCLXL_SetCursorXY(LPDEVDATA pdev, int x, int y)
{
    PxlBytes b;
    return b.u8(T_SINT16_XY).u16(x).u16(y).attr(A_POINT).u8(OP_SET_CURSOR).send(pdev);
}

int PCLXL_SetPageOrigin16(LPDEVDATA pdev, int x, int y)
{
    PxlBytes b;
    return b.u8(T_SINT16_XY).u16(x).u16(y).attr(A_PAGE_ORIGIN).u8(OP_SET_PAGE_ORIGIN).send(pdev);
}

int PCLXL_SetPageRotation(LPDEVDATA pdev, int angle)
{
    PxlBytes b;
    return b.u8(T_SINT16).u16(angle).attr(A_PAGE_ANGLE).u8(OP_SET_PAGE_ROTATION).send(pdev);
}

// The scale is always 1.0 on both axes.
int PCLXL_SetPageScale(LPDEVDATA pdev)
{
    PxlBytes b;
    return b.u8(T_REAL32_XY).f32(1.0f).f32(1.0f).attr(A_PAGE_SCALE).u8(OP_SET_PAGE_SCALE)
        .send(pdev);
}

int PCLXL_SetColorSpace(LPDEVDATA pdev, int space)
{
    PxlBytes b;
    return b.u8(T_UBYTE).u8(space).attr(A_COLOR_SPACE).u8(OP_SET_COLOR_SPACE).send(pdev);
}

int PCLXL_SetClipRectangle16(LPDEVDATA pdev, const TRect16 *rect)
{
    PxlBytes b;
    box16(b, rect).u8(T_UBYTE).u8(0).attr(A_CLIP_REGION);   /* eInterior */
    return b.u8(OP_SET_CLIP_RECTANGLE).send(pdev);
}

int PCLXL_AddBoundingBox16(LPDEVDATA pdev, const TRect16 *rect)
{
    PxlBytes b;
    return box16(b, rect).send(pdev);
}

int PCLXL_AddPoint16(LPDEVDATA pdev, const TPoint16 *point, int attribute)
{
    PxlBytes b;
    return b.u8(T_SINT16_XY).u16((unsigned short)point->x).u16((unsigned short)point->y)
        .attr(attribute).send(pdev);
}

// kind picks the tag and the width that value is narrowed to. An unknown kind writes no value and
// sends only the attribute id.
int PCLXL_AddAttribute(LPDEVDATA pdev, int value, int attribute, int kind)
{
    PxlBytes b;
    switch (kind) {
    case PCLXL_KIND_UBYTE: b.u8(T_UBYTE).u8(value); break;
    case PCLXL_KIND_UINT16: b.u8(T_UINT16).u16(value); break;
    case PCLXL_KIND_UINT32: b.u8(T_UINT32).u32(value); break;
    case PCLXL_KIND_SINT16: b.u8(T_SINT16).u16(value); break;
    case PCLXL_KIND_SINT32: b.u8(T_SINT32).u32(value); break;
    default: break;
    }
    return b.attr(attribute).send(pdev);
}

int PCLXL_AddAttributeXY(LPDEVDATA pdev, int x, int y, int attribute, int kind)
{
    PxlBytes b;
    switch (kind) {
    case PCLXL_KIND_UBYTE_XY: b.u8(T_UBYTE_XY).u8(x).u8(y); break;
    case PCLXL_KIND_UINT16_XY: b.u8(T_UINT16_XY).u16(x).u16(y); break;
    case PCLXL_KIND_UINT32_XY: b.u8(T_UINT32_XY).u32(x).u32(y); break;
    case PCLXL_KIND_SINT16_XY: b.u8(T_SINT16_XY).u16(x).u16(y); break;
    case PCLXL_KIND_SINT32_XY: b.u8(T_SINT32_XY).u32(x).u32(y); break;
    default: break;
    }
    return b.attr(attribute).send(pdev);
}

// The array's element type comes first, then its length. The length is a ubyte below 256 and a
// uint16 otherwise, so 300 elements take a uint16 length.
int PCLXL_AddArrayHeader(LPDEVDATA pdev, int arrayType, int count)
{
    PxlBytes b;
    b.u8(arrayType);
    if (count < 256)
        b.u8(T_UBYTE).u8(count);
    else
        b.u8(T_UINT16).u16(count);
    return b.send(pdev);
}

// Uses the short tag with a one-byte length below 256 and the four-byte length otherwise. For
// example, 200 bytes give a 2-byte prefix and 1000 bytes a 5-byte prefix.
int PCLXL_AddEmbedFlag(LPDEVDATA pdev, unsigned int count)
{
    PxlBytes b;
    if (count < 256)
        b.u8(T_DATA_LENGTH_BYTE).u8(count);
    else
        b.u8(T_DATA_LENGTH).u32(count);
    return b.send(pdev);
}

// An operator is a single byte; the result is SendData's 0 or 1.
int PCLXL_SetOperator(LPDEVDATA pdev, int op)
{
    unsigned char b = (unsigned char)op;
    return SendData(pdev, &b, 1);
}

// Matches name case-sensitively against lpID and stops at the first row whose lpString is null. On
// a match it copies lpString into out, which must be large enough, and returns nPclId. A null
// name, or no match, fills out with defaultText (or nothing) and returns the end row's code.
int Win2PCL(const PCLTBL *table, const char *name, char *out, const char *defaultText)
{
    const PCLTBL *row = table;
    for (; row->lpString; row++) {
        if (name && row->lpID && strcmp(row->lpID, name) == 0) {
            if (out)
                strcpy(out, row->lpString);
            return row->nPclId;
        }
    }
    if (out)
        strcpy(out, defaultText ? defaultText : "");
    // row is the end row here, so its code is the not-found result; for example, 0 for the paper
    // tables.
    return row->nPclId;
}

// The result is always below 0x80. The four listed bytes become quote or dash characters, and
// every other byte at or above 0x80 becomes 'X'.
unsigned char MapOneByte(unsigned char byte)
{
    switch (byte) {
    case 0x91: return '\'';
    case 0x93:
    case 0x94: return '"';
    case 0x96: return '-';
    default: return byte < 0x80 ? byte : 'X';
    }
}

}  // extern "C"
