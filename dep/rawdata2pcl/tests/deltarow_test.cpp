// DeltaRow compression: the command bytes of the corner cases, and rows of
// every shape decoded back by the independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "encoder_internal.h"
#include "pclxl_reader.h"
#include "rawdata2pcl.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes &row, Bytes &seed)
{
    Bytes out(PCLXL_DELTA_ROW_MAX(row.size()));
    int n = DeltaOneLine(out.data(), row.data(), (int)row.size(), seed.data());
    out.resize((size_t)n);
    return out;
}

TEST(PclxlDeltaRow, CornerCases)
{
    struct Case {
        const char *name;
        Bytes seed, row, expect;
    };
    Bytes at40(48, 0), nine(12, 0), tail(10, 0), gaps(10, 0);
    at40[40] = 0x11;
    for (int i = 2; i < 11; i++)
        nine[(size_t)i] = (uint8_t)i;
    tail[9] = 0x33;
    gaps[1] = 1;
    gaps[3] = 3;
    Bytes far(400, 0);
    far[31 + 255 + 31] = 0x44;  // offset 317 = 31 + 255 + 31
    const Case cases[] = {
        {"row equal to the seed", Bytes(8, 7), Bytes(8, 7), {0x00, 0x00}},
        {"run at offset 40", Bytes(48, 0), at40, {0x03, 0x00, 0x1F, 0x09, 0x11}},
        {"nine changed bytes", Bytes(12, 0), nine, {0x0B, 0x00, 0xE2, 2, 3, 4, 5, 6, 7, 8, 9, 0x00, 10}},
        {"run pending at the row end", Bytes(10, 0), tail, {0x02, 0x00, 0x09, 0x33}},
        {"offset restarts at one after a run", Bytes(10, 0), gaps, {0x04, 0x00, 0x01, 1, 0x01, 3}},
        {"offset needing 255 and a rest", Bytes(400, 0), far, {0x04, 0x00, 0x1F, 0xFF, 0x1F, 0x44}},
    };
    for (const Case &c : cases) {
        Bytes seed = c.seed;
        EXPECT_EQ(encode(c.row, seed), c.expect) << c.name;
        EXPECT_EQ(seed, c.row) << c.name << ": the seed becomes the row";
    }
}

// One replacement on its own: the command, the offset bytes and the run,
// and not a byte past them.
TEST(PclxlDeltaRow, SetM3CopyWritesOnlyItsReplacement)
{
    struct Case {
        int count, offset;
        Bytes expect;
    };
    const Bytes run = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {1, 0, {0x00, 1}},
        {3, 30, {0x5E, 1, 2, 3}},
        {8, 31, {0xFF, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}},
        {2, 31 + 255 + 4, {0x3F, 0xFF, 0x04, 1, 2}},
    };
    for (const Case &c : cases) {
        Bytes out(32, 0xEE);
        int n = SetM3Copy(out.data(), c.count, run.data(), c.offset);
        ASSERT_EQ(n, (int)c.expect.size()) << c.count << " at " << c.offset;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + n), c.expect) << c.count << " at " << c.offset;
        EXPECT_EQ(std::count(out.begin() + n, out.end(), 0xEE), 32 - n) << c.count << " at " << c.offset;
    }
}

TEST(PclxlDeltaRow, ReaderRebuildsEveryRowShape)
{
    std::mt19937 rng(1234);
    for (int trial = 0; trial < 3000; trial++) {
        size_t len = 1 + rng() % 700;
        Bytes seed(len), row(len);
        for (size_t i = 0; i < len; i++)
            seed[i] = (uint8_t)rng();
        // changes in runs and gaps of random lengths, long gaps included
        int density = (int)(rng() % 100);
        for (size_t i = 0; i < len; i++)
            row[i] = (int)(rng() % 100) < density ? (uint8_t)rng() : seed[i];
        Bytes decoded = seed;
        Bytes encoded = encode(row, seed);
        ASSERT_LE(encoded.size(), PCLXL_DELTA_ROW_MAX(len));
        std::string err;
        ASSERT_EQ(pclxl::decode_delta_row(encoded.data(), encoded.size(), decoded, &err), encoded.size()) << err;
        ASSERT_EQ(decoded, row) << "trial " << trial;
    }
}

// The row compared a byte at a time, as the command rules read: the encoder
// compares eight bytes at once and must give exactly these bytes.
Bytes bytewise_delta_row(const Bytes &row, const Bytes &seed)
{
    Bytes out = {0, 0};
    auto copy = [&](size_t start, size_t count, size_t offset) {
        out.push_back((uint8_t)(((count - 1) << 5) | std::min<size_t>(offset, 31)));
        if (offset >= 31) {
            size_t rest = offset - 31;
            for (; rest >= 255; rest -= 255)
                out.push_back(255);
            out.push_back((uint8_t)rest);
        }
        out.insert(out.end(), row.begin() + (long)start, row.begin() + (long)(start + count));
    };
    size_t offset = 0, start = 0, run = 0;
    for (size_t i = 0; i < row.size(); i++) {
        if (row[i] == seed[i]) {
            if (run) {
                copy(start, run, offset);
                run = 0;
                offset = 1;
            } else {
                offset++;
            }
            continue;
        }
        if (run++ == 0)
            start = i;
        if (run == 8) {
            copy(start, run, offset);
            run = 0;
            offset = 0;
        }
    }
    if (run)
        copy(start, run, offset);
    out[0] = (uint8_t)((out.size() - 2) & 0xFF);
    out[1] = (uint8_t)((out.size() - 2) >> 8);
    return out;
}

TEST(PclxlDeltaRow, WordCompareGivesTheBytewiseCommands)
{
    std::mt19937 rng(99);
    // Rows whose length is not a multiple of 8, changes in the last byte,
    // runs across word edges, unchanged bytes at every position of a word,
    // and rows that start at odd addresses.
    // Lengths around the 64-byte blocks the rows are compared in, and around
    // the 4096-byte segments their masks are gathered in.
    std::vector<size_t> lengths;
    for (size_t len = 1; len <= 70; len++)
        lengths.push_back(len);
    for (size_t len : {120, 127, 128, 129, 135, 191, 192, 200, 4095, 4096, 4097, 4160, 8300})
        lengths.push_back(len);
    // Every compare this processor has, each against the byte-wise rules;
    // DeltaOneLine (the first) also updates the seed.
    for (const delta_row_variant *v = delta_row_variants(); v->code; v++) {
        for (size_t len : lengths) {
            for (int shape = 0; shape < 40; shape++) {
                Bytes seed(len), row(len);
                for (size_t i = 0; i < len; i++)
                    seed[i] = (uint8_t)(rng() % 3);
                for (size_t i = 0; i < len; i++) {
                    bool change = shape == 0 ? i == len - 1
                                : shape == 1 ? i != len / 2
                                : shape == 2 ? true
                                : shape == 3 ? i % 4096 < 4000 || i % 4096 > 4090  // runs across segments
                                : (int)(rng() % 40) < shape;
                    row[i] = change ? (uint8_t)(seed[i] + 1 + rng() % 200) : seed[i];
                }
                Bytes expect = bytewise_delta_row(row, seed);
                size_t shift = rng() % 8;
                Bytes src(shift), work(shift);
                src.insert(src.end(), row.begin(), row.end());
                work.insert(work.end(), seed.begin(), seed.end());
                Bytes out(PCLXL_DELTA_ROW_MAX(len));
                int n = v == delta_row_variants()
                            ? DeltaOneLine(out.data(), src.data() + shift, (int)len, work.data() + shift)
                            : v->code(out.data(), src.data() + shift, (int)len, work.data() + shift);
                out.resize((size_t)n);
                ASSERT_EQ(out, expect) << v->name << ", length " << len << ", shape " << shape;
                if (v == delta_row_variants()) {
                    ASSERT_TRUE(std::equal(row.begin(), row.end(), work.begin() + (long)shift))
                        << "length " << len << ", shape " << shape << ": the seed becomes the row";
                }
            }
        }
    }
}

TEST(PclxlDeltaRow, WorstCaseRowsFitTheBound)
{
    for (size_t len : {1u, 8u, 9u, 17u, 1000u, 22224u}) {
        Bytes seed(len, 0), row(len);
        for (size_t i = 0; i < len; i++)
            row[i] = (uint8_t)(i % 255 + 1);   // every byte changed
        EXPECT_LE(encode(row, seed).size(), PCLXL_DELTA_ROW_MAX(len)) << len;
        Bytes alternate(len, 0), zero(len, 0);
        for (size_t i = 0; i < len; i += 2)
            alternate[i] = 1;
        EXPECT_LE(encode(alternate, zero).size(), PCLXL_DELTA_ROW_MAX(len)) << len;
    }
}

}  // namespace
