// The threshold matrices themselves: selection, reference cells and seamless
// tiling of the clustered dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "cms_matrices.h"
#include "cms_screen.h"

namespace {

// A matrix as the getter returned it, with a readable name for traces.
struct Selection {
    std::string name;
    CMS_DITHER_THRESH matrix;
};

// Every matrix either generation selects for a page.
std::vector<Selection> selected_matrices()
{
    // Mono uses one channel, passed as 3; colour uses channels 0-3. Each is taken at both
    // resolutions, both depths and selectors 0 and 2, which makes 2 * 5 * 2 * 2 * 2 = 80
    // selections, some of which may be null.
    std::vector<Selection> all;
    using Getter = void (*)(CMS_DITHER_THRESH *, int, int, int, int, int, int);
    const struct {
        const char *gen;
        Getter get;
    } gens[] = {{"kilda", GDI1getditherthresh_kilda}, {"jotta", GDI1getditherthresh_jotta}};
    for (const auto &g : gens)
        for (int colour : {0, 1})
            for (int channel = 0; channel < (colour ? 4 : 1); ++channel)
                for (int res : {600, 1200})
                    for (int bits : {1, 2})
                        for (int selector : {0, 2}) {
                            CMS_DITHER_THRESH m;
                            // The same resolution is passed for both axes.
                            g.get(&m, colour, colour ? channel : 3, res, res, bits, selector);
                            std::string name = std::string(g.gen) + (colour ? " colour ch" : " mono ch") +
                                               std::to_string(channel) + " " + std::to_string(res) + " dpi " +
                                               std::to_string(bits) + " bit sel " + std::to_string(selector);
                            all.push_back({name, m});
                        }
    return all;
}

// The checks compare pointers, so the getters hand back the tables themselves. For kilda mono
// 2-bit, selector 0 gives the medium screen and 1 the high. For jotta 2-bit, 600 dpi with selector
// 1 gives medium and 1200 with selector 0 gives high. Unequal resolutions give no matrix at all.
TEST(MatrixSelection, FollowsTheScreenTables)
{
    CMS_DITHER_THRESH m;
    GDI1getditherthresh_kilda(&m, 0, 0, 600, 600, 1, 0);
    EXPECT_EQ(bi_highLPI_K_cluster_thresh_kilda, m.thresh);
    GDI1getditherthresh_kilda(&m, 0, 0, 1200, 1200, 1, 0);
    EXPECT_EQ(bi_1200dpi_K_cluster_thresh_kilda, m.thresh);
    GDI1getditherthresh_kilda(&m, 0, 0, 600, 600, 2, 0);
    EXPECT_EQ(con2_MedLPI_K_cluster_thresh_kilda, m.thresh);
    GDI1getditherthresh_kilda(&m, 0, 0, 600, 600, 2, 1);
    EXPECT_EQ(con2_HighLPI_K_cluster_thresh_kilda, m.thresh);
    GDI1getditherthresh_jotta(&m, 0, 0, 1200, 1200, 1, 0);
    EXPECT_EQ(bi_highLPI_K_cluster_thresh_jotta, m.thresh);
    GDI1getditherthresh_jotta(&m, 0, 0, 600, 600, 2, 1);
    EXPECT_EQ(con2_MedLPI_K_cluster_thresh_jotta, m.thresh);
    GDI1getditherthresh_jotta(&m, 0, 0, 1200, 1200, 2, 0);
    EXPECT_EQ(con2_HighLPI_K_cluster_thresh_jotta, m.thresh);
    EXPECT_EQ(64, m.width);
    GDI1getditherthresh_jotta(&m, 1, 0, 600, 600, 2, 3);
    EXPECT_EQ(con2_HighLPI_C_cluster_thresh_jotta, m.thresh);
    GDI1getditherthresh_jotta(&m, 1, 1, 600, 600, 2, 3);
    EXPECT_EQ(con2_MedLPI_M_cluster_thresh_jotta, m.thresh);
    GDI1getditherthresh_kilda(&m, 1, 2, 600, 600, 1, 0);
    EXPECT_EQ(bi_highLPI_Y_cluster_thresh_kilda, m.thresh);
    EXPECT_EQ(128, m.width);
    GDI1getditherthresh_kilda(&m, 1, 3, 600, 1200, 1, 0);
    EXPECT_EQ(nullptr, m.thresh);
}

TEST(MatrixData, ReferenceCellsAndDimensions)
{
    // Selected as a page selects them, which builds them.
    CMS_DITHER_THRESH m;
    GDI1getditherthresh_kilda(&m, 0, 3, 600, 600, 1, 0);
    // A 1-bit matrix holds one threshold per cell, so these are the first four cells.
    const uint8_t hi[4] = {243, 233, 91, 34};
    EXPECT_TRUE(std::equal(hi, hi + 4, m.thresh));
    GDI1getditherthresh_kilda(&m, 0, 3, 600, 600, 2, 0);
    // At 2 bits there are three thresholds per cell, so 12 values cover the first four cells.
    const uint8_t med[12] = {252, 248, 243, 139, 134, 130, 54, 49, 45, 12, 7, 2};
    EXPECT_TRUE(std::equal(med, med + 12, m.thresh));
    EXPECT_EQ(96, bi_600dpi_K_cluster_thresh_dims_kilda[0]);
    // sizeof checks the array's shape: 160 * 160 cells at one threshold each.
    EXPECT_EQ(160u * 160u, sizeof bi_600dpi_K_cluster_thresh_kilda);
    EXPECT_EQ(160, con2_HighLPI_C_cluster_thresh_dims_kilda[0]);
    EXPECT_EQ(80, con2_HighLPI_C_cluster_thresh_dims_jotta[0]);
    EXPECT_EQ(4, con4_MedLPI_K_cluster_thresh_dims_jotta[2]);
    // Fifteen thresholds per cell, 2^4 - 1, agree with the 4 in dims[2].
    EXPECT_EQ(80u * 80u * 15u, sizeof con4_MedLPI_K_cluster_thresh_jotta);
}

// Pages on several threads may select a matrix first at the same moment:
// each of them must find it whole, never half built. Each colour matrix of
// both generations is raced for once.
TEST(MatrixData, ThreadsSelectingANewMatrixAtOnceEachFindItWhole)
{
    // Each thread spins until all four have started, so their first selections land together.
    constexpr int kThreads = 4;
    using Getter = void (*)(CMS_DITHER_THRESH *, int, int, int, int, int, int);
    for (Getter get : {GDI1getditherthresh_kilda, GDI1getditherthresh_jotta})
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE("channel " + std::to_string(channel));
            CMS_DITHER_THRESH selected[kThreads];
            std::vector<std::vector<uint8_t>> seen(kThreads);
            std::atomic<int> ready{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t)
                threads.emplace_back([&, t] {
                    ready.fetch_add(1);
                    while (ready.load() < kThreads) {
                    }
                    // The selection is a colour matrix on the given channel, at 600 dpi, 2 bits
                    // and selector 1.
                    CMS_DITHER_THRESH &m = selected[t];
                    get(&m, 1, channel, 600, 600, 2, 1);
                    // The thresholds are copied right after selection, so a table still being
                    // built would differ from the finished one.
                    if (m.thresh)
                        seen[t].assign(m.thresh, m.thresh + (size_t)m.width * m.height * ((1 << m.bits) - 1));
                });
            for (std::thread &t : threads)
                t.join();
            const CMS_DITHER_THRESH &m = selected[0];
            ASSERT_NE(nullptr, m.thresh);
            // The count is width * height * (2^bits - 1); at 2 bits that is three thresholds per
            // cell.
            const size_t count = (size_t)m.width * m.height * ((1 << m.bits) - 1);
            EXPECT_EQ(255, *std::max_element(m.thresh, m.thresh + count));
            for (int t = 0; t < kThreads; ++t) {
                // Every thread must get the same table, not a private copy.
                EXPECT_EQ(m.thresh, selected[t].thresh) << "thread " << t;
                EXPECT_TRUE(seen[t].size() == count && std::equal(seen[t].begin(), seen[t].end(), m.thresh))
                    << "thread " << t;
            }
        }
}

// Thresholds of every selected matrix lie in 1..255, rise within a cell and
// spread over the whole range.
TEST(MatrixData, ThresholdsCoverTheInkRange)
{
    for (const Selection &s : selected_matrices()) {
        if (!s.matrix.thresh)
            continue;
        SCOPED_TRACE(s.name);
        // There are n thresholds per cell. The minimum is taken from the fifth cell on, which
        // leaves out the four cells that can hold reference values.
        const int n = (1 << s.matrix.bits) - 1;
        const size_t count = (size_t)s.matrix.width * s.matrix.height * n;
        const uint8_t *t = s.matrix.thresh;
        EXPECT_EQ(1, *std::min_element(t + 4 * n, t + count));
        EXPECT_EQ(255, *std::max_element(t, t + count));
    }
}

// Two kilda matrices keep the device's measured values in their first four
// cells; the dots touching those cells are left out of the seam check.
bool has_reference_cells(const CMS_DITHER_THRESH &m)
{
    // The check is by pointer, so it holds only for these two tables.
    return m.thresh == bi_highLPI_K_cluster_thresh_kilda || m.thresh == con2_MedLPI_K_cluster_thresh_kilda;
}

// Renders a 3 x 3 tiling at one ink value and measures the 4-connected dots
// that lie wholly inside: a seam would show as dots cut in two or merged.
std::vector<int> dot_sizes(const CMS_DITHER_THRESH &m, uint8_t ink)
{
    // The tile is repeated 3 x 3, so any dot crossing a tile edge appears whole in the middle.
    const bool skip_reference = has_reference_cells(m);
    const int n = (1 << m.bits) - 1;
    const int w = 3 * m.width, h = 3 * m.height;
    std::vector<uint8_t> on((size_t)w * h);
    // A pixel is on when ink reaches the first threshold of its cell; the index is multiplied by n
    // because each cell stores n thresholds.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            on[(size_t)y * w + x] = ink >= m.thresh[((size_t)(y % m.height) * m.width + x % m.width) * n];
    std::vector<int> sizes, stack;
    std::vector<uint8_t> seen(on.size());
    // Each unseen on-pixel starts a flood fill over its 4-neighbours using an explicit stack, and
    // the fill counts the dot's pixels.
    for (int start = 0; start < w * h; ++start) {
        if (!on[start] || seen[start])
            continue;
        int size = 0;
        bool inside = true;
        stack.assign(1, start);
        seen[start] = 1;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            ++size;
            const int x = p % w, y = p / w;
            // A dot that touches the outer border may be cut off, so it is not measured.
            inside = inside && x > 0 && y > 0 && x < w - 1 && y < h - 1;
            // This drops any dot that touches the first four cells of a tile's top row when those
            // cells hold reference values.
            if (skip_reference && y % m.height == 0 && x % m.width < 4)
                inside = false;
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto &q : next) {
                if (q[0] < 0 || q[1] < 0 || q[0] >= w || q[1] >= h)
                    continue;
                const int i = q[1] * w + q[0];
                if (on[i] && !seen[i]) {
                    seen[i] = 1;
                    stack.push_back(i);
                }
            }
        }
        if (inside)
            sizes.push_back(size);
    }
    return sizes;
}

// At ink 30 and at ink 60, the smallest and largest whole dots may differ by at most 2 pixels:
// sizes 12-14 pass, but 11-14 fail.
TEST(MatrixTiling, DotsGrowEvenlyAcrossTileEdges)
{
    for (const Selection &s : selected_matrices()) {
        if (!s.matrix.thresh)
            continue;
        for (uint8_t ink : {30, 60}) {
            SCOPED_TRACE(s.name + " ink " + std::to_string(ink));
            const std::vector<int> sizes = dot_sizes(s.matrix, ink);
            ASSERT_FALSE(sizes.empty());
            const auto [lo, hi] = std::minmax_element(sizes.begin(), sizes.end());
            EXPECT_LE(*hi - *lo, 2) << sizes.size() << " dots";
        }
    }
}

} // namespace
