// Tone-and-gamma curves applied to rows of 8-bit grey or 24-bit colour pixels.
#pragma once

struct ST_Img {
    int nRows;
    int nBytesPerRow;
    int nWidth;
    int nBitsPerPixel;   // 8 or 24
};

class AdjustColor {
public:
    AdjustColor();
    // Applies the base curve of the pixel depth with gamma g, in place; the
    // object keeps the tables of its last curve for the next call.
    // 0 on success or when g is exactly 1; 1 for a null buffer, g <= 0, an
    // unsupported depth or rows shorter than the width.
    int adjustgamma(const ST_Img &img, void *pData, double g);

private:
    void Reset();   // identity tables
    static void Array_Gamma(unsigned char *pCurve, double g);
    void swap_pix(const unsigned char *pCurve);
    void AdjustCOLOR(const ST_Img &img, unsigned char *pData) const;

    unsigned char m_table[3][256];
    int m_nCurveBits = 0;        // depth and gamma of the curve in the tables (none yet)
    double m_fCurveGamma = 0;
};
