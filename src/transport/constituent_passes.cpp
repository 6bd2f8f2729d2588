// The passes of every active constituent of a branch together.
//
// A constituent pass that follows the temperature pass of its step only
// applies what that pass left (the faces' stencils and QUICKEST weights, the
// Courant numbers, the eliminated implicit systems) to its own field: the
// decode of a stencil, the weights and the limiter coefficients are the same
// for every slot.  So the slots go through the branch column by column
// together, each field with its own arithmetic in the order of its own pass:
//
//   per column I:  fluxes through the right face of I (every slot);
//                  fluxes through the bottom faces of I (every slot);
//                  explicit update of I (every slot);
//                  implicit solution of I (every slot).
//
// A column's explicit update needs the fluxes through its left face, which
// the column before it computed; the fluxes read only the old levels, which
// no slot writes.  The slots' old levels are packed by cell (the values of
// every slot at a cell side by side) a few columns ahead of the pass, and
// the fluxes and the new level of a column are made in that layout, kLanes
// slots to a vector; the new levels go back to the slots' fields as they are
// found, and the last slot's fluxes to the shared flux arrays, as its own
// pass would leave them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/parallel_columns.hpp"
#include "transport/columns.hpp"
#include "transport/face_stencil.hpp"
#include "transport/slot_lanes.hpp"
#include "transport/transport.hpp"

// Vectors pass between the kernels' inlined helpers only, never through a
// call, so the warning about the calling convention of wide vectors does not
// apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hs {

using transport::Column;
using transport::column;

namespace {

inline bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using transport::kLanes;
using transport::Lanes;
using transport::load_lanes;
using transport::splat;
using transport::store_lanes;

// Layer k of a packed column (pointer to its layer 1) of `stride` values a cell.
inline Real* cell_at(Real* column, int k, int stride) { return column + static_cast<std::ptrdiff_t>(k - 1) * stride; }
inline const Real* cell_at(const Real* column, int k, int stride) {
    return column + static_cast<std::ptrdiff_t>(k - 1) * stride;
}

// The kernels below are written for a number NV of vectors a cell known
// when compiled (so that a cell's vectors stay in registers), 0 for any
// number; each entry point picks its instance.  What leaves a kernel for an
// unpacked array leaves it lane by lane from the register that holds it.

// The right face of one column for every slot: what HORIZONTAL_FLUXES does
// for a constituent with the temperature pass's stencils and weights.
// Unpacked columns point at their layer 1.
struct SlotFace {
    int kt, kb_face, kb_wall;  // rows kb_face+1 .. kb_wall lie against a wall
    int stride, vectors;       // values a cell, vectors a cell
    int last_vector, last_lane;  // where the last slot lies
    bool ultimate;
    Real dlt, centre_distance;
    const std::uint8_t *stencil, *replaced;
    const Real *U, *Dx, *AD1, *AD2, *AD3, *E1, *E2, *E3;
    const Transport::FaceCoefficients* faces;  // of the face, by direction and variant
    Real ratio[2], inverse_ratio[2], limiter_1[2], limiter_2[2], limiter_3[2];  // of cells I and I+1
    const Real* field[4];  // packed old levels of columns I-1 .. I+2
    Real* flux;            // packed
    Real* last_flux;       // the last slot's, unpacked
};

template <int NV>
[[gnu::always_inline]] inline void face_kernel(const SlotFace& f) {
    const int st = f.stride, nv = NV ? NV : f.vectors;
    for (int k = f.kb_face + 1; k <= f.kb_wall; ++k) {
        for (int v = 0; v < nv; ++v) store_lanes(cell_at(f.flux, k, st) + v * kLanes, splat(0.0));
        f.last_flux[k - 1] = 0.0;
    }
    for (int k = f.kt; k <= f.kb_face; ++k) {
        const std::uint8_t code = f.stencil[k - 1];
        const Real* p1 = cell_at(f.field[transport::stencil_offset(code, 1) + 1], k, st);
        const Real* p2 = cell_at(f.field[transport::stencil_offset(code, 2) + 1], k, st);
        const Real* p3 = cell_at(f.field[transport::stencil_offset(code, 3) + 1], k, st);
        Real* out = cell_at(f.flux, k, st);
        if (!f.ultimate) {
            const Lanes e1 = splat(f.E1[k - 1]), e2 = splat(f.E2[k - 1]), e3 = splat(f.E3[k - 1]);
            for (int v = 0; v < nv; ++v) {
                const int o = v * kLanes;
                const Lanes r = e1 * load_lanes(p1 + o) + e2 * load_lanes(p2 + o) + e3 * load_lanes(p3 + o);
                store_lanes(out + o, r);
                if (v == f.last_vector) f.last_flux[k - 1] = r[f.last_lane];
            }
            continue;
        }
        const int j = (code & 1) + 1;
        const Transport::FaceCoefficients& q = f.faces[(j - 1) * 2 + ((f.replaced[k - 1] >> (j - 1)) & 1)];
        const Real u = f.U[k - 1], dx = f.Dx[k - 1];
        const Real abs_c = std::abs(u * f.dlt / f.centre_distance);
        const Lanes ad1 = splat(f.AD1[k - 1]), ad2 = splat(f.AD2[k - 1]), ad3 = splat(f.AD3[k - 1]);
        const Lanes df1 = splat(dx * q.gradient_1), df2 = splat(dx * q.gradient_2), df3 = splat(dx * q.gradient_3);
        const Lanes vu = splat(u);
        const int up = j - 1;  // the upwind cell: I in direction 1, I+1 in direction 2
        for (int v = 0; v < nv; ++v) {
            const int o = v * kLanes;
            const Lanes c1 = load_lanes(p1 + o), c2 = load_lanes(p2 + o), c3 = load_lanes(p3 + o);
            const Lanes cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
            const Lanes cf = transport::ultimate_limited_lanes(j == 1, f.ratio[up], f.inverse_ratio[up], f.limiter_1[up],
                                                               f.limiter_2[up], f.limiter_3[up], c1, c2, c3, cq, abs_c);
            const Lanes r = df1 * c1 + df2 * c2 + df3 * c3 - vu * cf;
            store_lanes(out + o, r);
            if (v == f.last_vector) f.last_flux[k - 1] = r[f.last_lane];
        }
    }
}

[[gnu::target_clones("default", "avx2")]] void face_of_slots(const SlotFace& f) {
    switch (f.vectors) {
        case 1: face_kernel<1>(f); break;
        case 2: face_kernel<2>(f); break;
        case 3: face_kernel<3>(f); break;
        case 4: face_kernel<4>(f); break;
        default: face_kernel<0>(f); break;
    }
}

// The bottom faces of one column for every slot: what VERTICAL_FLUXES does
// for a constituent with the temperature pass's weights.
struct SlotVertical {
    int kt, kb, stride, vectors;
    int last_vector, last_lane;
    bool ultimate;
    const Real *W, *AD1, *AD2, *AD3, *courant;
    // The waterbody's limiter rows, and the limiter of the cell below the
    // surface from the segment's own surface geometry (r, 1/r, k1, k2, k3).
    const Real *ratio_1, *limiter_1, *limiter_2, *limiter_3, *ratio_below, *inverse_ratio_below, *inverse_ratio_1;
    Real below[5];
    const Real* field;  // packed old level of the column
    Real* flux;         // packed
    Real* last_flux;    // the last slot's, unpacked
};

template <int NV>
[[gnu::always_inline]] inline void vertical_kernel(const SlotVertical& c) {
    const int st = c.stride, nv = NV ? NV : c.vectors, kt = c.kt, kb = c.kb;
    for (int k = kt; k <= kb - 1; ++k) {
        const Real wv = c.W[k - 1];
        const bool direction_1 = wv >= 0.0;
        // The layers standing as C1, C2, C3.
        int k1, k2, k3;
        if (direction_1) {
            k2 = k;
            k1 = k == kt ? k : k - 1;
            k3 = k + 1;
        } else {
            k1 = k;
            k2 = k + 1;
            k3 = k == kb - 1 ? k + 1 : k + 2;
        }
        const Real *p1 = cell_at(c.field, k1, st), *p2 = cell_at(c.field, k2, st), *p3 = cell_at(c.field, k3, st);
        Real* out = cell_at(c.flux, k, st);
        const Lanes ad1 = splat(c.AD1[k - 1]), ad2 = splat(c.AD2[k - 1]), ad3 = splat(c.AD3[k - 1]);
        const Lanes minus_w = splat(-wv);
        if (!c.ultimate) {
            for (int v = 0; v < nv; ++v) {
                const int o = v * kLanes;
                const Lanes r =
                    minus_w * (ad1 * load_lanes(p1 + o) + ad2 * load_lanes(p2 + o) + ad3 * load_lanes(p3 + o));
                store_lanes(out + o, r);
                if (v == c.last_vector) c.last_flux[k - 1] = r[c.last_lane];
            }
            continue;
        }
        Real r, inverse_r, l1, l2, l3;
        if (direction_1 && k == kt) {
            r = 1.0, inverse_r = 1.0, l1 = 1.0, l2 = -2.0, l3 = 1.0;
        } else if ((direction_1 && k == kt + 1) || (!direction_1 && k == kt)) {
            r = c.below[0], inverse_r = c.below[1], l1 = c.below[2], l2 = c.below[3], l3 = c.below[4];
        } else if (direction_1) {
            r = c.ratio_1[k - 1], inverse_r = c.inverse_ratio_1[k - 1];
            l1 = c.limiter_1[k - 1], l2 = c.limiter_2[k - 1], l3 = c.limiter_3[k - 1];
        } else {
            r = c.ratio_below[k - 1], inverse_r = c.inverse_ratio_below[k - 1];
            l1 = c.limiter_1[k], l2 = c.limiter_2[k], l3 = c.limiter_3[k];
        }
        const Real abs_c = c.courant[k - 1];
        for (int v = 0; v < nv; ++v) {
            const int o = v * kLanes;
            const Lanes c1 = load_lanes(p1 + o), c2 = load_lanes(p2 + o), c3 = load_lanes(p3 + o);
            const Lanes cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
            const Lanes f =
                minus_w * transport::ultimate_limited_lanes(direction_1, r, inverse_r, l1, l2, l3, c1, c2, c3, cq, abs_c);
            store_lanes(out + o, f);
            if (v == c.last_vector) c.last_flux[k - 1] = f[c.last_lane];
        }
    }
}

[[gnu::target_clones("default", "avx2")]] void vertical_of_slots(const SlotVertical& c) {
    switch (c.vectors) {
        case 1: vertical_kernel<1>(c); break;
        case 2: vertical_kernel<2>(c); break;
        case 3: vertical_kernel<3>(c); break;
        case 4: vertical_kernel<4>(c); break;
        default: vertical_kernel<0>(c); break;
    }
}

// The explicit update, the kinetic source and the implicit solution of one
// column for every slot: EXPLICIT_UPDATE and TRIDIAGONAL_SOLUTION of each
// slot's pass, through the elimination the temperature pass made, the new
// level going to the slots' fields as it is found.
struct SlotUpdate {
    int kt, kb, stride, vectors;
    bool kinetics, solve;
    Real dlt, length, explicit_share;
    Real surface_area_old, surface_area, bhrkt1, bhrkt1_upstream;
    const Real *area, *bottom_width, *bhr, *bhr_upstream;
    const Real *C, *F, *Fu, *V;          // packed: old level, right and left face fluxes, vertical fluxes
    const Real* const* Q;                // per lane, the slot's sources
    const Real* const* R;                // per lane, the slot's kinetic source
    const Real *upper, *beta, *factor;  // the eliminated system
    const Real* lower;                   // its lower diagonal, for the transfers between the cells
    Real* work;                          // packed new level of the column
    Real* start;                         // packed explicit level of the column
    Real* const* N;                      // per lane, the slot's new level (the lanes past the last: a scratch column)
};

[[gnu::always_inline]] inline void store_new_level(const SlotUpdate& u, int v, int k, const Lanes& value) {
    Real* const* N = u.N + v * kLanes;
    for (int l = 0; l < kLanes; ++l) N[l][k - 1] = value[l];
}

template <int NV>
[[gnu::always_inline]] inline void update_kernel(const SlotUpdate& u) {
    const int st = u.stride, nv = NV ? NV : u.vectors, kt = u.kt, kb = u.kb;
    const Lanes dlt = splat(u.dlt), length = splat(u.length), share = splat(u.explicit_share);
    const bool positive_length = u.length > 0.0;
    for (int k = kt; k <= kb; ++k) {
        for (int v = 0; v < nv; ++v) {
            const int o = (k - 1) * st + v * kLanes;
            const Real* const* Q = u.Q + v * kLanes;
            const Lanes q = Lanes{Q[0][k - 1], Q[1][k - 1], Q[2][k - 1], Q[3][k - 1]};
            // Most cells have no boundary source, and +0 / L is +0.
            const Lanes source = positive_length && transport::all_positive_zero(q) ? splat(0.0) : q / length;
            const Lanes C = load_lanes(u.C + o), F = load_lanes(u.F + o), Fu = load_lanes(u.Fu + o);
            Lanes n;
            if (k == kt) {
                // Surface cell: old content on the start-of-step area, new
                // level on the new area; no flux through the water surface.
                const Lanes vertical = kt < kb ? share * load_lanes(u.V + o) * splat(u.bottom_width[kt - 1]) : splat(0.0);
                n = (C * splat(u.surface_area_old) / dlt +
                     (F * splat(u.bhrkt1) - Fu * splat(u.bhrkt1_upstream)) / length + vertical + source) *
                    dlt / splat(u.surface_area);
            } else {
                // Nothing crosses the bed.
                const Lanes A = splat(u.area[k - 1]);
                const Lanes above = load_lanes(u.V + o - st) * splat(u.bottom_width[k - 2]);
                const Lanes vertical = k < kb ? share * (load_lanes(u.V + o) * splat(u.bottom_width[k - 1]) - above)
                                              : share * (splat(0.0) - above);
                n = (C * A / dlt + (F * splat(u.bhr[k - 1]) - Fu * splat(u.bhr_upstream[k - 1])) / length + vertical +
                     source) *
                    dlt / A;
            }
            if (u.kinetics) {
                const Real* const* R = u.R + v * kLanes;
                n = n + dlt * Lanes{R[0][k - 1], R[1][k - 1], R[2][k - 1], R[3][k - 1]};
            }
            if (u.solve) {
                store_lanes(u.work + o, n);
                store_lanes(u.start + o, n);
            } else
                store_new_level(u, v, k, n);  // a single cell keeps its explicit value
        }
    }
    if (!u.solve) return;
    constexpr int held = NV ? NV : 1;
    for (int first = 0; first < nv; first += held) {
        const int count = std::min(held, nv - first);
        Lanes x[held];
        // gamma(K) = N(K) - a(K) / beta(K-1) x gamma(K-1), down the column;
        for (int v = 0; v < count; ++v) x[v] = load_lanes(cell_at(u.work, kt, st) + (first + v) * kLanes);
        for (int k = kt + 1; k <= kb; ++k) {
            const Lanes f = splat(u.factor[k - 1]);
            Real* row = cell_at(u.work, k, st);
            for (int v = 0; v < count; ++v) {
                x[v] = load_lanes(row + (first + v) * kLanes) - f * x[v];
                store_lanes(row + (first + v) * kLanes, x[v]);
            }
        }
        // N(K) = (gamma(K) - c(K) N(K+1)) / beta(K), back up.
        {
            const Lanes b = splat(u.beta[kb - 1]);
            for (int v = 0; v < count; ++v) {
                x[v] = x[v] / b;
                store_new_level(u, first + v, kb, x[v]);
            }
        }
        for (int k = kb - 1; k >= kt; --k) {
            const Lanes c = splat(u.upper[k - 1]), b = splat(u.beta[k - 1]);
            const Real* row = cell_at(u.work, k, st);
            for (int v = 0; v < count; ++v) {
                x[v] = (load_lanes(row + (first + v) * kLanes) - c * x[v]) / b;
                store_new_level(u, first + v, k, x[v]);
            }
        }
    }
    // The content changes only by the transfers through the interfaces
    // (as TRIDIAGONAL_SOLUTION forms them): A N = A N* + X(K-1) - X(K).
    for (int v = 0; v < nv; ++v) {
        Real* const* N = u.N + v * kLanes;
        Lanes transfer_above = splat(0.0);
        Real area_k = u.surface_area;
        for (int k = kt; k <= kb; ++k) {
            Lanes transfer = splat(0.0);
            Real area_below = 0.0;
            if (k < kb) {
                area_below = u.area[k];
                const Lanes here = Lanes{N[0][k - 1], N[1][k - 1], N[2][k - 1], N[3][k - 1]};
                const Lanes below = Lanes{N[0][k], N[1][k], N[2][k], N[3][k]};
                transfer = splat(u.upper[k - 1]) * splat(area_k) * below - splat(u.lower[k]) * splat(area_below) * here;
            }
            const int o = (k - 1) * st + v * kLanes;
            store_new_level(u, v, k, load_lanes(u.start + o) + (transfer_above - transfer) / splat(area_k));
            transfer_above = transfer;
            area_k = area_below;
        }
    }
}

[[gnu::target_clones("default", "avx2")]] void update_of_slots(const SlotUpdate& u) {
    switch (u.vectors) {
        case 1: update_kernel<1>(u); break;
        case 2: update_kernel<2>(u); break;
        case 3: update_kernel<3>(u); break;
        case 4: update_kernel<4>(u); break;
        default: update_kernel<0>(u); break;
    }
}

}  // namespace

void Transport::ACTIVE_CONSTITUENT_PASSES(ModelState& s) {
    require_allocated("ACTIVE_CONSTITUENT_PASSES");
    const int n = s.param.NACTIVE_CONSTITUENTS;
    if (n == 0) return;
    if (!slots_together(s)) {
        for (int m = 1; m <= n; ++m) {
            const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(m);
            s.run.ICONSTITUENT = jc;
            CONSTITUENT_PASS(s, jc);
        }
        return;
    }
    slots_pass(s);
    const Integer last = s.param.ACTIVE_CONSTITUENT_LIST(n);
    s.run.ICONSTITUENT = last;
    bind_constituent_old(s, last);
    bind_constituent_new(s, last);
}

// The slots go together when each of their own passes would reuse all the
// temperature pass left: the stencils and weights of the faces and
// interfaces, and the eliminated system of every column it solves (none
// with a vanishing pivot, whose stop the passes one by one make in their
// own order).  Every slot's pass would find the same: a constituent pass
// that reuses the weights changes none of what decides the reuse.
bool Transport::slots_together(const ModelState& s) const {
    const RunScalars& run = s.run;
    const int jw = run.IWATERBODY, kt = run.KT, iu = run.IUPSTREAM_SEGMENT, id = run.IDOWNSTREAM_SEGMENT;
    if (s.wb.UPWIND_TRANSPORT(jw)) return false;
    // Together the slots cost about a whole vector of kLanes fields a cell
    // however many lanes they fill, alone each costs its own pass: measured,
    // a vector costs some two ULTIMATE passes and three and a half QUICKEST
    // ones, so the slots go together when they fill the vectors more than that.
    const int n = s.param.NACTIVE_CONSTITUENTS, vectors = (n + transport::kLanes - 1) / transport::kLanes;
    if (s.wb.ULTIMATE_TRANSPORT(jw) ? n <= 2 * vectors : 2 * n < 7 * vectors) return false;
    if (!record_matches(horizontal_record_[static_cast<std::size_t>(iu)], s)) return false;
    const PassRecord& v = vertical_record_[static_cast<std::size_t>(iu)];
    if (!record_matches(v, s)) return false;
    if (v.read_centre_distance && !same_bits(v.centre_distance_below_surface, w_.VERTICAL_CENTRE_DISTANCE(kt + 1, jw)))
        return false;
    for (int i = iu; i <= id; ++i) {
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;
        if (eliminated_top_(i) != kt || eliminated_bottom_(i) != kb_i || failed_pivot_(i) != 0) return false;
    }
    return true;
}

// The columns of a large branch go in runs of neighbouring columns, one run
// to a thread, each with its own packed buffers; a run starts with the face
// on its left, which the run before it computes too (the same values; only
// that run writes them to the shared array).
void Transport::slots_pass(ModelState& s) {
    RunScalars& run = s.run;
    const int kt = run.KT, iu = run.IUPSTREAM_SEGMENT, id = run.IDOWNSTREAM_SEGMENT;
    const auto& kb = s.seg.BOTTOM_LAYER;
    if (s.wb.ULTIMATE_TRANSPORT(run.IWATERBODY)) vertical_limiter_ratios(s);
    const long cells = active_cells_of_columns(kb, kt, iu, id);
    const bool parallel = columns_in_parallel(cells);
    const int runs = parallel ? std::min(thread_limit(), id - iu + 1) : 1;
    if (static_cast<int>(slot_passes_.size()) < runs) slot_passes_.resize(static_cast<std::size_t>(runs));
    // Runs of about equal cells.
    std::vector<int> first(static_cast<std::size_t>(runs) + 1, id + 1);
    first[0] = iu;
    long so_far = 0;
    int next = 1;
    for (int i = iu; i <= id && next < runs; ++i) {
        so_far += kb(i) >= kt ? kb(i) - kt + 1 : 0;
        if (so_far * runs >= cells * next) first[static_cast<std::size_t>(next++)] = i + 1;
    }
    for (; next < runs; ++next) first[static_cast<std::size_t>(next)] = id + 1;
    std::vector<SurfaceRows> rows(static_cast<std::size_t>(runs));
    const auto run_of = [&](int r) {
        const auto n = static_cast<std::size_t>(r);
        if (first[n] <= first[n + 1] - 1)
            slots_run(s, first[n], first[n + 1] - 1, slot_passes_[n], rows[n]);
    };
    if (parallel) {
#pragma omp parallel for schedule(static, 1)
        for (int r = 0; r < runs; ++r) run_of(r);
    } else {
        run_of(0);
    }
    // The last segments of the branch whose interfaces used the rows next
    // to the surface.
    SurfaceRows last;
    for (const SurfaceRows& r : rows) {
        last.surface_1 = std::max(last.surface_1, r.surface_1);
        last.surface_2 = std::max(last.surface_2, r.surface_2);
        last.below_1 = std::max(last.below_1, r.below_1);
    }
    run.ISEGMENT = std::max(iu, id + 1);
    keep_surface_rows(s, last.surface_1, last.surface_2, last.below_1);
}

void Transport::slots_run(ModelState& s, const int first, const int last, SlotPass& p, SurfaceRows& rows) {
    const TransportWorkArrays& w = w_;
    const RunScalars& run = s.run;
    const int jw = run.IWATERBODY, kt = run.KT, iu = run.IUPSTREAM_SEGMENT, id = run.IDOWNSTREAM_SEGMENT;
    const int nl = s.dims.NLAYERS;
    const Real dlt = run.DLT;
    const bool ultimate = s.wb.ULTIMATE_TRANSPORT(jw);
    const bool kinetics = run.CONSTITUENT_COMPUTATION_ON;
    const Real explicit_share = 1.0 - s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw);
    const auto& kb = s.seg.BOTTOM_LAYER;
    const auto& list = s.param.ACTIVE_CONSTITUENT_LIST;

    // The packed layout: per cell `vectors` vectors of kLanes values, the
    // lanes past the last slot repeating it.
    const int n = s.param.NACTIVE_CONSTITUENTS;
    p.count = n;
    p.vectors = (n + kLanes - 1) / kLanes;
    const int lanes = p.vectors * kLanes;  // values a cell
    const auto slot_of_lane = [&](int l) { return list(std::min(l, n - 1) + 1); };
    const std::size_t column_values = static_cast<std::size_t>(nl) * static_cast<std::size_t>(lanes);
    p.old_level.resize(4 * column_values);
    p.face_flux.resize(2 * column_values);
    p.vertical_flux.resize(column_values);
    p.new_level.resize(2 * column_values);  // the new level, then the explicit level
    p.sources.resize(static_cast<std::size_t>(lanes));
    p.kinetic.resize(static_cast<std::size_t>(lanes));
    p.new_columns.resize(static_cast<std::size_t>(lanes));
    p.scratch.resize(static_cast<std::size_t>(nl));
    // The packed old levels of four neighbouring columns at a time, column
    // i at place i mod 4: a face reads the columns I-1 .. I+2.
    const auto packed_column = [&](int i) { return p.old_level.data() + static_cast<std::size_t>(i & 3) * column_values; };
    const auto face_buffer = [&](int face) { return p.face_flux.data() + static_cast<std::size_t>(face & 1) * column_values; };
    // The old levels of the cells of column i that any flux or update reads:
    // rows KT down to the bed.
    p.old_columns.resize(static_cast<std::size_t>(lanes));
    const auto pack = [&](int i) {
        Real* packed = packed_column(i);
        const Real** C = p.old_columns.data();
        for (int l = 0; l < lanes; ++l) C[l] = &s.conc.CONCENTRATION_OLD(1, i, slot_of_lane(l));
        for (int k = kt; k <= kb(i); ++k) {
            Real* cell = cell_at(packed, k, lanes);
            for (int l = 0; l < lanes; ++l) cell[l] = C[l][k - 1];
        }
    };
    for (int i = std::max(first - 2, iu - 1); i <= std::min(first + 1, id + 1); ++i) pack(i);
    // The faces beyond the ends of the branch, which no pass of it computes:
    // every slot reads what the shared array holds.
    auto& F = s.cell.HORIZONTAL_TRANSPORT_FLUX;
    auto& V = w_.VERTICAL_TRANSPORT_FLUX;
    const auto shared_face = [&](int face, int bottom) {
        const Column<const Real> Fs = column(std::as_const(F), face);
        Real* packed = face_buffer(face);
        for (int k = kt; k <= bottom; ++k)
            for (int v = 0; v < p.vectors; ++v) store_lanes(cell_at(packed, k, lanes) + v * kLanes, splat(Fs[k]));
    };
    const auto layer_1 = [](const auto& a, int i) { return &a(1, i); };

    SlotFace face{};
    face.stride = lanes;
    face.vectors = p.vectors;
    face.last_vector = (n - 1) / kLanes;
    face.last_lane = (n - 1) % kLanes;
    face.ultimate = ultimate;
    face.dlt = dlt;
    SlotVertical vertical{};
    vertical.stride = lanes;
    vertical.vectors = p.vectors;
    vertical.last_vector = (n - 1) / kLanes;
    vertical.last_lane = (n - 1) % kLanes;
    vertical.ultimate = ultimate;
    vertical.ratio_1 = &w.ULTIMATE_VERTICAL_RATIO(1, jw);
    vertical.limiter_1 = &w.ULTIMATE_VERTICAL_COEFFICIENT_1(1, jw);
    vertical.limiter_2 = &w.ULTIMATE_VERTICAL_COEFFICIENT_2(1, jw);
    vertical.limiter_3 = &w.ULTIMATE_VERTICAL_COEFFICIENT_3(1, jw);
    vertical.ratio_below = &vertical_ratios_(1, 1);
    vertical.inverse_ratio_below = &vertical_ratios_(1, 2);
    vertical.inverse_ratio_1 = &vertical_ratios_(1, 3);
    vertical.flux = p.vertical_flux.data();
    SlotUpdate update{};
    update.stride = lanes;
    update.vectors = p.vectors;
    update.kinetics = kinetics;
    update.dlt = dlt;
    update.explicit_share = explicit_share;
    update.V = p.vertical_flux.data();
    update.work = p.new_level.data();
    update.start = p.new_level.data() + column_values;
    update.Q = p.sources.data();
    update.R = p.kinetic.data();
    update.N = p.new_columns.data();

    // Fluxes through the right face of column i (i < id), the last slot's
    // into last_flux.
    const auto right_face = [&](int i, Real* last_flux) {
        const int kb_i = kb(i);
        {
            face.kt = kt;
            face.kb_face = std::min(kb_i, kb(i + 1));
            face.kb_wall = std::max(kb_i, kb(i + 1));
            face.centre_distance = s.seg.SEGMENT_CENTRE_DISTANCE(i);
            face.stencil = layer_1(horizontal_stencil_, i);
            face.replaced = layer_1(horizontal_replaced_, i);
            face.U = layer_1(s.cell.U, i);
            face.Dx = layer_1(s.cell.LONGITUDINAL_DISPERSION, i);
            face.AD1 = layer_1(w.HORIZONTAL_ADVECTION_WEIGHT_1, i);
            face.AD2 = layer_1(w.HORIZONTAL_ADVECTION_WEIGHT_2, i);
            face.AD3 = layer_1(w.HORIZONTAL_ADVECTION_WEIGHT_3, i);
            face.E1 = layer_1(horizontal_flux_weight_1_, i);
            face.E2 = layer_1(horizontal_flux_weight_2_, i);
            face.E3 = layer_1(horizontal_flux_weight_3_, i);
            face.faces = &horizontal_faces_[static_cast<std::size_t>(i * 4)];
            if (ultimate)
                upwind_limiters(i, face.ratio, face.inverse_ratio, face.limiter_1, face.limiter_2, face.limiter_3);
            for (int o = 0; o < 4; ++o) face.field[o] = packed_column(i - 1 + o);
            face.flux = face_buffer(i);
            face.last_flux = last_flux;
            face_of_slots(face);
        }
    };
    if (first == iu)
        shared_face(iu - 1, kb(iu));
    else
        right_face(first - 1, p.scratch.data());  // the run before this one keeps it

    int& last_surface_1 = rows.surface_1;
    int& last_surface_2 = rows.surface_2;
    int& last_below_1 = rows.below_1;
    for (int i = first; i <= last; ++i) {
        const int kb_i = kb(i);

        if (i + 2 <= id + 1) pack(i + 2);

        // Fluxes through the right face; the last slot's stay in the shared
        // array.
        if (i <= id - 1)
            right_face(i, &F(1, i));
        else
            shared_face(i, kb_i);

        // Fluxes through the bottom faces, and the surface rows they use.
        if (kb_i - 1 >= kt) {
            const Column<const Real> W = column(s.cell.VERTICAL_VELOCITY, i);
            if (W[kt] >= 0.0)
                last_surface_1 = i;
            else
                last_surface_2 = i;
            if (kt + 1 <= kb_i - 1 && W[kt + 1] >= 0.0) last_below_1 = i;
            vertical.kt = kt;
            vertical.kb = kb_i;
            vertical.W = layer_1(s.cell.VERTICAL_VELOCITY, i);
            vertical.AD1 = layer_1(w.VERTICAL_ADVECTION_WEIGHT_1, i);
            vertical.AD2 = layer_1(w.VERTICAL_ADVECTION_WEIGHT_2, i);
            vertical.AD3 = layer_1(w.VERTICAL_ADVECTION_WEIGHT_3, i);
            vertical.courant = layer_1(vertical_courant_, i);
            if (ultimate) {
                // The limiter of the cell below the surface, from the
                // segment's own surface geometry (as VERTICAL_FLUXES forms it).
                const Real r1 = s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i);
                const Real r2 = s.wb.LAYER_CENTRE_DISTANCE(kt + 1, jw);
                const Real hh = s.wb.LAYER_THICKNESS(kt + 1, jw);
                const Real two_h2 = hh * hh + hh * hh;
                const Real r = r1 / r2;
                vertical.below[0] = r;
                vertical.below[1] = 1.0 / r;
                vertical.below[2] = two_h2 / ((r1 + r2) * r2);
                vertical.below[3] = -two_h2 / (r1 * r2);
                vertical.below[4] = two_h2 / ((r1 + r2) * r1);
            }
            vertical.field = packed_column(i);
            vertical.last_flux = &V(1, i);
            vertical_of_slots(vertical);
        }

        // The explicit update and the implicit solution.
        update.kt = kt;
        update.kb = kb_i;
        update.solve = !s.seg.SINGLE_LAYER_SEGMENT(i) && kb_i > kt;
        update.length = s.seg.SEGMENT_LENGTH(i);
        update.surface_area_old = s.seg.SURFACE_CELL_AREA_OLD(i);
        update.surface_area = s.seg.SURFACE_CELL_AREA(i);
        update.bhrkt1 = s.seg.BHRKT1(i);
        update.bhrkt1_upstream = s.seg.BHRKT1(i - 1);
        update.area = layer_1(s.cell.CELL_AREA, i);
        update.bottom_width = layer_1(s.cell.CELL_WIDTH_BOTTOM_FACE, i);
        update.bhr = layer_1(s.cell.BHR, i);
        update.bhr_upstream = layer_1(s.cell.BHR, i - 1);
        update.C = packed_column(i);
        update.F = face_buffer(i);
        update.Fu = face_buffer(i - 1);
        update.upper = layer_1(w.TRIDIAGONAL_UPPER, i);
        update.lower = layer_1(w.TRIDIAGONAL_LOWER, i);
        update.beta = layer_1(w.ELIMINATION_DIAGONAL, i);
        update.factor = layer_1(elimination_factor_, i);
        for (int l = 0; l < lanes; ++l) {
            const int jc = slot_of_lane(l);
            p.sources[static_cast<std::size_t>(l)] = &s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(1, i, jc);
            p.kinetic[static_cast<std::size_t>(l)] = &s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(1, i, jc);
        }
        for (int l = 0; l < lanes; ++l)
            p.new_columns[static_cast<std::size_t>(l)] = l < n ? &s.conc.CONCENTRATION_NEW(1, i, list(l + 1)) : p.scratch.data();
        update_of_slots(update);
    }
}

}  // namespace hs
