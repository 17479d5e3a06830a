/* The threshold matrices, each built the first time a page selects it (a
 * job uses a few of them; building all of them cost a short job more than
 * its screening).
 *
 * Rule: each matrix is a clustered-dot screen on a square lattice spanned by
 * (a, b) and (-b, a). The vector is the one whose angle comes closest to the
 * channel's screen angle and whose cell area a^2 + b^2 comes closest to the
 * screen's, among the vectors whose lattice repeats exactly on the matrix (so
 * that tiled matrices meet without a seam). Every pixel belongs to its nearest
 * lattice point (its dot); the pixels of a dot are ranked by the spot function
 * cos(2 pi u) + cos(2 pi v) of their lattice coordinates (centre first), and
 * the dots by a dispersed order (the R2 low-discrepancy sequence of their
 * centres). The growth order is rank * dots + dot order, so every dot gains
 * its next pixel before any dot gains two. A pixel's k-th threshold
 * (k = 1..n) comes k - 1 growth steps (one pixel a dot each) after its first:
 *   t_k = 1 + floor((pos + (k - 1) * dots) * 255 / (cells + (n - 1) * dots)),
 * so thresholds run 1..255 and rise with the growth order. The first cells of
 * two kilda matrices keep the device's reference values; their screens are
 * shifted to where the generated values come closest to those. */
#include "cms_matrices.h"

#include <math.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

extern "C" {
#define MATRIX(sym, dims, size, bits, storage, area, angle)                                \
    uint8_t sym[(storage) * (storage) * CMS_THRESHOLDS_PER_CELL(bits)];                     \
    uint16_t dims[3] = {size, size, bits};
CMS_MATRIX_LIST
#undef MATRIX
}

namespace {

struct MatrixSpec {
    uint8_t *cells;
    int size;
    int levels;
    int area;
    int angle;
};

const MatrixSpec kSpecs[] = {
#define MATRIX(sym, dims, size, bits, storage, area, angle)                                \
    {sym, size, CMS_THRESHOLDS_PER_CELL(bits), area, angle},
    CMS_MATRIX_LIST
#undef MATRIX
};

/* Reference values of the first four cells, and the shift of the screen
 * (x + y * (|a| + |b|), over a cell of the lattice) whose generated first
 * cells come closest to them: the first such shift, found once by trying
 * every shift, which took a job longer than its screening. */
struct PinnedCells {
    uint8_t *cells;
    uint8_t values[12];
    int shift;
};
const PinnedCells kPinned[] = {
    {bi_highLPI_K_cluster_thresh_kilda, {243, 233, 91, 34}, 16},
    {con2_MedLPI_K_cluster_thresh_kilda, {252, 248, 243, 139, 134, 130, 54, 49, 45, 12, 7, 2}, 14},
};

struct Screen {
    int a, b;
};

int floor_div(int n, int d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }
int pos_mod(int n, int d) { return ((n % d) + d) % d; }

Screen choose_screen(int size, int area, int angle)
{
    Screen best = {0, 0};
    double best_cost = 1e9;
    for (int a = -12; a <= 12; ++a) {
        for (int b = 0; b <= 12; ++b) {
            const int cell = a * a + b * b;
            if (cell == 0 || (size * a) % cell != 0 || (size * b) % cell != 0)
                continue;
            double dir = fmod(atan2((double)b, (double)a) * 180.0 / M_PI, 90.0);
            double err = fabs(dir - angle);
            err = err > 45.0 ? 90.0 - err : err;
            const double cost = err / 15.0 + fabs(log((double)cell / area));
            if (cost < best_cost - 1e-9) {
                best_cost = cost;
                best = {a, b};
            }
        }
    }
    return best;
}

struct Coset {
    int du, dv;
    double spot;
};

int compare_cosets(const void *pa, const void *pb)
{
    const Coset *x = (const Coset *)pa, *y = (const Coset *)pb;
    if (x->spot != y->spot)
        return x->spot > y->spot ? -1 : 1;
    const int dx = x->du * x->du + x->dv * x->dv, dy = y->du * y->du + y->dv * y->dv;
    if (dx != dy)
        return dx < dy ? -1 : 1;
    if (x->du != y->du)
        return x->du < y->du ? -1 : 1;
    return x->dv < y->dv ? -1 : (x->dv > y->dv);
}

struct Dot {
    int id;
    double key;
};

int compare_dots(const void *pa, const void *pb)
{
    const Dot *x = (const Dot *)pa, *y = (const Dot *)pb;
    if (x->key != y->key)
        return x->key < y->key ? -1 : 1;
    return x->id < y->id ? -1 : (x->id > y->id);
}

/* Growth order of every pixel of an n x n matrix; returns false without memory. */
bool growth_order(int n, Screen s, int ox, int oy, int *pos)
{
    const int area = s.a * s.a + s.b * s.b;
    const int span = 2 * area + 1;
    const int pixels = n * n;
    const int dots = pixels / area;
    int *coset_of = (int *)malloc(sizeof(int) * pixels);
    int *dot_of = (int *)malloc(sizeof(int) * pixels);
    int *coset_slot = (int *)malloc(sizeof(int) * span * span);
    int *dot_slot = (int *)malloc(sizeof(int) * pixels);
    Coset *cosets = (Coset *)malloc(sizeof(Coset) * area);
    Dot *order = (Dot *)malloc(sizeof(Dot) * dots);
    bool ok = coset_of && dot_of && coset_slot && dot_slot && cosets && order;
    if (ok) {
        memset(coset_slot, -1, sizeof(int) * span * span);
        memset(dot_slot, -1, sizeof(int) * pixels);
        int ncosets = 0, ndots = 0;
        for (int y = 0; y < n && ok; ++y) {
            for (int x = 0; x < n; ++x) {
                const int px = x + ox, py = y + oy;
                const int u = px * s.a + py * s.b, v = -px * s.b + py * s.a;
                const int i = floor_div(u + area / 2, area), j = floor_div(v + area / 2, area);
                const int du = u - i * area, dv = v - j * area;
                int &slot = coset_slot[(du + area) * span + (dv + area)];
                if (slot < 0) {
                    if (ncosets == area) {
                        ok = false;
                        break;
                    }
                    cosets[ncosets] = {du, dv,
                                       cos(2 * M_PI * du / area) + cos(2 * M_PI * dv / area)};
                    slot = ncosets++;
                }
                coset_of[y * n + x] = slot;
                const int cx = pos_mod(i * s.a - j * s.b - ox, n);
                const int cy = pos_mod(i * s.b + j * s.a - oy, n);
                int &dslot = dot_slot[cy * n + cx];
                if (dslot < 0) {
                    if (ndots == dots) {
                        ok = false;
                        break;
                    }
                    order[ndots] = {cy * n + cx, fmod(0.5 + cx * 0.7548776662466927 +
                                                          cy * 0.5698402909980532, 1.0)};
                    dslot = ndots++;
                }
                dot_of[y * n + x] = dslot;
            }
        }
        ok = ok && ncosets == area && ndots == dots;
        if (ok) {
            /* Sorting loses the slot numbers: rank through a copy of the keys. */
            Coset *ranked = (Coset *)malloc(sizeof(Coset) * area);
            Dot *sorted = (Dot *)malloc(sizeof(Dot) * dots);
            int *coset_rank = (int *)malloc(sizeof(int) * area);
            int *dot_rank = (int *)malloc(sizeof(int) * dots);
            ok = ranked && sorted && coset_rank && dot_rank;
            if (ok) {
                memcpy(ranked, cosets, sizeof(Coset) * area);
                memcpy(sorted, order, sizeof(Dot) * dots);
                qsort(ranked, area, sizeof(Coset), compare_cosets);
                qsort(sorted, dots, sizeof(Dot), compare_dots);
                for (int r = 0; r < area; ++r) {
                    const int idx = coset_slot[(ranked[r].du + area) * span + (ranked[r].dv + area)];
                    coset_rank[idx] = r;
                }
                for (int r = 0; r < dots; ++r)
                    dot_rank[dot_slot[sorted[r].id]] = r;
                for (int p = 0; p < pixels; ++p)
                    pos[p] = coset_rank[coset_of[p]] * dots + dot_rank[dot_of[p]];
            }
            free(ranked);
            free(sorted);
            free(coset_rank);
            free(dot_rank);
        }
    }
    free(coset_of);
    free(dot_of);
    free(coset_slot);
    free(dot_slot);
    free(cosets);
    free(order);
    return ok;
}

void thresholds_from_order(const int *pos, int pixels, int levels, int dots, uint8_t *out)
{
    const long span = pixels + (long)(levels - 1) * dots;
    for (int p = 0; p < pixels; ++p)
        for (int k = 0; k < levels; ++k)
            out[p * levels + k] = (uint8_t)(1 + (pos[p] + (long)k * dots) * 255 / span);
}

const PinnedCells *pinned_cells(const uint8_t *cells)
{
    for (const PinnedCells &p : kPinned)
        if (p.cells == cells)
            return &p;
    return nullptr;
}

void build_matrix(const MatrixSpec &m)
{
    const Screen s = choose_screen(m.size, m.area, m.angle);
    const int pixels = m.size * m.size;
    const int dots = pixels / (s.a * s.a + s.b * s.b);
    int *pos = (int *)malloc(sizeof(int) * pixels);
    if (!pos)
        return;
    const PinnedCells *pin = pinned_cells(m.cells);
    const int reach = abs(s.a) + abs(s.b);
    const int shift = pin ? pin->shift : 0;
    if (growth_order(m.size, s, shift % reach, shift / reach, pos)) {
        thresholds_from_order(pos, pixels, m.levels, dots, m.cells);
        if (pin)
            memcpy(m.cells, pin->values, 4 * m.levels);
    }
    free(pos);
}

// Set once a matrix is built, read without the lock from then on. One lock
// serialises the building, which happens a few times a process. Plain C
// locking keeps the library free of the C++ runtime.
unsigned char g_built[sizeof kSpecs / sizeof kSpecs[0]];
pthread_mutex_t g_build_lock = PTHREAD_MUTEX_INITIALIZER;

} // namespace

extern "C" void cms_prepare_matrix(const uint8_t *cells)
{
    for (size_t i = 0; i < sizeof kSpecs / sizeof kSpecs[0]; ++i)
        if (kSpecs[i].cells == cells) {
            if (__atomic_load_n(&g_built[i], __ATOMIC_ACQUIRE))
                return;
            pthread_mutex_lock(&g_build_lock);
            if (!__atomic_load_n(&g_built[i], __ATOMIC_RELAXED)) {
                build_matrix(kSpecs[i]);
                __atomic_store_n(&g_built[i], 1, __ATOMIC_RELEASE);
            }
            pthread_mutex_unlock(&g_build_lock);
            return;
        }
}
