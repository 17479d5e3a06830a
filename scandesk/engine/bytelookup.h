// Bytes replaced through a 256-entry table, the inner loop of the tone and
// gamma curves.
#pragma once

#include <cstddef>

// Replaces each of the n bytes at p by pTable[byte]; 64 bytes at a time
// where the processor permutes bytes across a vector (AVX-512 VBMI).
void LookUpBytes(const unsigned char *pTable, unsigned char *p, size_t n);
