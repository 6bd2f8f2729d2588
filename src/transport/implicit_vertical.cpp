// Implicit vertical transport of every active column of the current branch:
// the vertical diffusion, always implicit, and the share theta of the
// vertical advection as centred differences.  The flux through face K
// (per unit area, positive towards layer K+1) is
//
//   f_K = theta W (N_K + N_K+1) / 2 - Dz (N_K+1 - N_K) / dz_K,
//
// and each cell balances A_K (N_K - N*_K) / DLT = B_K-1 f_K-1 - B_K f_K with
// N* the explicit level; no flux crosses the water surface or the bed.
//
// The systems depend on the hydrodynamics alone, so they are built and
// eliminated (Thomas algorithm, no pivoting) once per step and branch, in the
// temperature pass: beta(K) = b(K) - a(K) / beta(K-1) x c(K-1).  Every pass
// then only carries its own right side through the stored factors and back:
// gamma(K) = N(K) - a(K) / beta(K-1) x gamma(K-1), N(K) = (gamma(K) - c(K) N(K+1)) / beta(K),
// in place in the field, and re-forms the new level from the transfers
// through the interfaces that the solution gives, so that a column's content
// changes by nothing but round-off of the content itself, however stiff its
// system.  Both recurrences are latency-bound along a column,
// so neighbouring columns are carried together, eight at a time and two
// to a pair of lanes, over the layers they share.
#include <algorithm>
#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "transport/columns.hpp"
#include "transport/pairs.hpp"
#include "transport/transport.hpp"

namespace hs {

using transport::Column;
using transport::column;

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void zero_pivot(int k, int i) {
    throw NonFiniteValue("TRIDIAGONAL_SOLUTION: the vertical transport system of segment " + std::to_string(i) +
                         " has a zero or non-finite pivot at layer " + std::to_string(k));
}

inline bool bad_pivot(Real beta) { return !(std::abs(beta) > 0.0) || !std::isfinite(beta); }

constexpr int kGroup = 8;  // columns carried together, two to a pair

// The columns of one segment that the elimination reads and writes.
struct SystemColumns {
    Column<const Real> a, b, c;
    Column<Real> beta, factor;
    int kb;
};

// Eliminates one column over kt .. kb; returns the first row whose pivot
// vanishes or is not finite, 0 when there is none.
int eliminate(const SystemColumns& m, int kt) {
    int failed = 0;
    Real beta_above = m.b[kt];
    if (bad_pivot(beta_above)) failed = kt;
    m.beta[kt] = beta_above;
    for (int k = kt + 1; k <= m.kb; ++k) {
        const Real factor = m.a[k] / beta_above;
        beta_above = m.b[k] - factor * m.c[k - 1];
        if (failed == 0 && bad_pivot(beta_above)) failed = k;
        m.factor[k] = factor;
        m.beta[k] = beta_above;
    }
    return failed;
}

// Eliminates kGroup columns together over the rows they share, two to a
// pair, then each over the rest of its own rows.
void eliminate_group(const SystemColumns* m, int kt, int* failed) {
    using namespace transport;
    int shared = m[0].kb;
    for (int j = 1; j < kGroup; ++j) shared = std::min(shared, m[j].kb);
    for (int j = 0; j < kGroup; ++j) {
        failed[j] = bad_pivot(m[j].b[kt]) ? kt : 0;
        m[j].beta[kt] = m[j].b[kt];
    }
    constexpr int np = kGroup / 2;
    Pair b[np];
    for (int p = 0; p < np; ++p) b[p] = pair(m[2 * p].b[kt], m[2 * p + 1].b[kt]);
    for (int k = kt + 1; k <= shared; ++k)
        for (int p = 0; p < np; ++p) {
            const SystemColumns &x = m[2 * p], &y = m[2 * p + 1];
            const Pair factor = pair(x.a[k], y.a[k]) / b[p];
            b[p] = pair(x.b[k], y.b[k]) - factor * pair(x.c[k - 1], y.c[k - 1]);
            x.factor[k] = lower(factor);
            y.factor[k] = upper(factor);
            x.beta[k] = lower(b[p]);
            y.beta[k] = upper(b[p]);
        }
    Real beta[kGroup];
    for (int p = 0; p < np; ++p) {
        beta[2 * p] = lower(b[p]);
        beta[2 * p + 1] = upper(b[p]);
    }
    for (int j = 0; j < kGroup; ++j) {
        for (int k = kt + 1; k <= shared && failed[j] == 0; ++k)
            if (bad_pivot(m[j].beta[k])) failed[j] = k;
        for (int k = shared + 1; k <= m[j].kb; ++k) {
            const Real factor = m[j].a[k] / beta[j];
            beta[j] = m[j].b[k] - factor * m[j].c[k - 1];
            if (failed[j] == 0 && bad_pivot(beta[j])) failed[j] = k;
            m[j].factor[k] = factor;
            m[j].beta[k] = beta[j];
        }
    }
}

// The columns of one segment that the solution reads and writes.
struct SolutionColumns {
    Column<const Real> c, beta, factor;
    Column<Real> n;
    int kb;
};

// Forward elimination and back substitution of one right side, in place.
void solve(const SolutionColumns& m, int kt) {
    Real gamma = m.n[kt];
    for (int k = kt + 1; k <= m.kb; ++k) {
        gamma = m.n[k] - m.factor[k] * gamma;
        m.n[k] = gamma;
    }
    Real below = m.n[m.kb] / m.beta[m.kb];
    m.n[m.kb] = below;
    for (int k = m.kb - 1; k >= kt; --k) {
        below = (m.n[k] - m.c[k] * below) / m.beta[k];
        m.n[k] = below;
    }
}

// kGroup right sides together over the rows their columns share, two to a
// pair.
void solve_group(const SolutionColumns* m, int kt) {
    using namespace transport;
    int shared = m[0].kb;
    for (int j = 1; j < kGroup; ++j) shared = std::min(shared, m[j].kb);
    constexpr int np = kGroup / 2;
    Pair v[np];
    for (int p = 0; p < np; ++p) v[p] = pair(m[2 * p].n[kt], m[2 * p + 1].n[kt]);
    for (int k = kt + 1; k <= shared; ++k)
        for (int p = 0; p < np; ++p) {
            const SolutionColumns &x = m[2 * p], &y = m[2 * p + 1];
            v[p] = pair(x.n[k], y.n[k]) - pair(x.factor[k], y.factor[k]) * v[p];
            x.n[k] = lower(v[p]);
            y.n[k] = upper(v[p]);
        }
    // Each column alone below the shared rows, down and back up to them.
    for (int j = 0; j < kGroup; ++j) {
        Real gamma = m[j].n[shared];
        for (int k = shared + 1; k <= m[j].kb; ++k) {
            gamma = m[j].n[k] - m[j].factor[k] * gamma;
            m[j].n[k] = gamma;
        }
        const int kb = m[j].kb;
        Real below = m[j].n[kb] / m[j].beta[kb];
        m[j].n[kb] = below;
        for (int k = kb - 1; k >= shared; --k) {
            below = (m[j].n[k] - m[j].c[k] * below) / m[j].beta[k];
            m[j].n[k] = below;
        }
    }
    for (int p = 0; p < np; ++p) v[p] = pair(m[2 * p].n[shared], m[2 * p + 1].n[shared]);
    for (int k = shared - 1; k >= kt; --k)
        for (int p = 0; p < np; ++p) {
            const SolutionColumns &x = m[2 * p], &y = m[2 * p + 1];
            v[p] = (pair(x.n[k], y.n[k]) - pair(x.c[k], y.c[k]) * v[p]) / pair(x.beta[k], y.beta[k]);
            x.n[k] = lower(v[p]);
            y.n[k] = upper(v[p]);
        }
}

}  // namespace

void Transport::VERTICAL_IMPLICIT_COEFFICIENTS(ModelState& s) {
    require_allocated("VERTICAL_IMPLICIT_COEFFICIENTS");
    TransportWorkArrays& w = w_;
    RunScalars& run = s.run;
    const int jw = run.IWATERBODY;
    const int kt = run.KT;
    const int iu = run.IUPSTREAM_SEGMENT;
    const int id = run.IDOWNSTREAM_SEGMENT;
    const Real dlt = run.DLT;
    const Real theta = s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw);

    const auto& q_centre = s.wb.LAYER_CENTRE_DISTANCE;

    // The systems of the columns with more than one layer are eliminated as
    // they are built, kGroup at a time.
    const auto system = [&](int i) {
        return SystemColumns{column(w.TRIDIAGONAL_LOWER, i),    column(w.TRIDIAGONAL_DIAGONAL, i),
                             column(w.TRIDIAGONAL_UPPER, i),    column(w.ELIMINATION_DIAGONAL, i),
                             column(elimination_factor_, i), s.seg.BOTTOM_LAYER(i)};
    };
    const auto record = [&](int i, int failed) {
        eliminated_top_(i) = kt;
        eliminated_bottom_(i) = s.seg.BOTTOM_LAYER(i);
        failed_pivot_(i) = failed;
    };
    SystemColumns group[kGroup];
    int members[kGroup];
    int n = 0;

    for (run.ISEGMENT = std::max(iu, block_first_); run.ISEGMENT <= std::min(id, block_last_); ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        const Column<const Real> W = column(s.cell.VERTICAL_VELOCITY, i);
        const Column<const Real> Dz = column(s.cell.VERTICAL_DIFFUSIVITY, i);
        const Column<const Real> B = column(s.cell.CELL_WIDTH_BOTTOM_FACE, i);
        const Column<const Real> area = column(s.cell.CELL_AREA, i);
        const Column<Real> lower = column(w.TRIDIAGONAL_LOWER, i);
        const Column<Real> diagonal = column(w.TRIDIAGONAL_DIAGONAL, i);
        const Column<Real> upper = column(w.TRIDIAGONAL_UPPER, i);
        // Per interface: e = Dz / dz, the diffusive conductance (m/s), and
        // v = theta W / 2, the implicit advective share (m/s); per cell
        // p = DLT / A.  The surface interface and the surface cell use the
        // segment's own surface geometry.  (e_above, v_above) belong to the
        // interface above the row at hand.
        Real e_above = Dz[kt] / s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i);
        Real v_above = theta * 0.5 * W[kt];
        const Real p_surface = dlt / s.seg.SURFACE_CELL_AREA(i);

        // Surface row.
        lower[kt] = 0.0;
        upper[kt] = (v_above - e_above) * B[kt] * p_surface;
        diagonal[kt] = 1.0 + (e_above + v_above) * B[kt] * p_surface;
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;

        // Rows between the surface and the bed.
        for (int k = kt + 1; k <= kb_i - 1; ++k) {
            const Real e = Dz[k] / q_centre(k, jw);
            const Real v = theta * 0.5 * W[k];
            const Real p = dlt / area[k];
            const Real b_above = B[k - 1], b_below = B[k];
            lower[k] = -(e_above + v_above) * b_above * p;
            upper[k] = (v - e) * b_below * p;
            diagonal[k] = 1.0 + ((e + v) * b_below + (e_above - v_above) * b_above) * p;
            e_above = e;
            v_above = v;
        }

        // Bed row: nothing crosses the bed.
        const int k = kb_i;
        const Real p = dlt / area[k];
        lower[k] = -(e_above + v_above) * B[k - 1] * p;
        upper[k] = 0.0;
        diagonal[k] = 1.0 + (e_above - v_above) * B[k - 1] * p;

        // Eliminated while its rows are at hand, with its neighbours.
        members[n] = i;
        group[n++] = system(i);
        if (n == kGroup) {
            int failed[kGroup];
            eliminate_group(group, kt, failed);
            for (int j = 0; j < kGroup; ++j) record(members[j], failed[j]);
            n = 0;
        }
    }
    for (int j = 0; j < n; ++j) record(members[j], eliminate(group[j], kt));
}


void Transport::TRIDIAGONAL_SOLUTION(ModelState& s) {
    require_allocated("TRIDIAGONAL_SOLUTION");
    require_bound(TRANSPORT_FIELD_NEW, "TRANSPORT_FIELD_NEW", s, "TRIDIAGONAL_SOLUTION");
    TransportWorkArrays& w = w_;
    RunScalars& run = s.run;
    const int kt = run.KT;
    const int iu = run.IUPSTREAM_SEGMENT;
    const int id = run.IDOWNSTREAM_SEGMENT;

    View2<Real>& N = TRANSPORT_FIELD_NEW;
    const auto solution = [&](int i) {
        return SolutionColumns{column(w.TRIDIAGONAL_UPPER, i), column(w.ELIMINATION_DIAGONAL, i),
                               column(elimination_factor_, i), column(N, i), s.seg.BOTTOM_LAYER(i)};
    };
    // The content of a column changes only by what crosses its interfaces:
    // from the solution N the transfer through interface K over the step,
    //   X_K = DLT B_K f_K = c(K) A_K N_K+1 - a(K+1) A_K+1 N_K,
    // gives A_K N_K = A_K N*_K + X_K-1 - X_K, whose sum over the column is
    // A N* to rounding.  The elimination alone keeps that sum only to the
    // rounding of its diagonals, whose unit storage term is lost against the
    // exchange terms of a strongly mixed column (parts in 1e12 of the
    // column's content a step, the same share of every field).
    const auto conserve = [&](int i) {
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        const Column<const Real> a = column(w.TRIDIAGONAL_LOWER, i);
        const Column<const Real> c = column(w.TRIDIAGONAL_UPPER, i);
        const Column<const Real> start = column(w.TRIDIAGONAL_RIGHT_SIDE, i);
        const Column<const Real> area = column(s.cell.CELL_AREA, i);
        const Column<Real> Ni = column(N, i);
        const auto area_of = [&](int k) { return k == kt ? s.seg.SURFACE_CELL_AREA(i) : area[k]; };
        Real transfer_above = 0.0;
        Real area_k = area_of(kt);
        for (int k = kt; k <= kb_i; ++k) {
            Real transfer = 0.0, area_below = 0.0;
            if (k < kb_i) {
                area_below = area_of(k + 1);
                transfer = c[k] * area_k * Ni[k + 1] - a[k + 1] * area_below * Ni[k];
            }
            Ni[k] = start[k] + (transfer_above - transfer) / area_k;
            transfer_above = transfer;
            area_k = area_below;
        }
    };
    const auto keep_explicit_level = [&](int i) {
        const Column<const Real> Ni = column(N, i);
        const Column<Real> start = column(w.TRIDIAGONAL_RIGHT_SIDE, i);
        for (int k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) start[k] = Ni[k];
    };
    SolutionColumns group[kGroup];
    int members[kGroup];
    int n = 0;
    const auto flush = [&] {
        for (int j = 0; j < n; ++j) {
            solve(group[j], kt);
            conserve(members[j]);
        }
        n = 0;
    };

    for (run.ISEGMENT = std::max(iu, block_first_); run.ISEGMENT <= std::min(id, block_last_); ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        // A single-layer column keeps its explicit value.
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;
        // The elimination of this step serves when it was made over the
        // rows at hand; otherwise (a system never eliminated, or the
        // column's rows changed since) the column is eliminated now.
        if (eliminated_top_(i) != kt || eliminated_bottom_(i) != kb_i) {
            eliminated_top_(i) = kt;
            eliminated_bottom_(i) = kb_i;
            failed_pivot_(i) = eliminate(
                SystemColumns{column(w.TRIDIAGONAL_LOWER, i), column(w.TRIDIAGONAL_DIAGONAL, i),
                              column(w.TRIDIAGONAL_UPPER, i), column(w.ELIMINATION_DIAGONAL, i),
                              column(elimination_factor_, i), kb_i},
                kt);
        }
        if (failed_pivot_(i) != 0) {
            // A vanishing pivot would turn the column into infinities; the
            // run stops there and says where, with every column before it
            // solved.
            flush();
            zero_pivot(failed_pivot_(i), i);
        }
        keep_explicit_level(i);
        members[n] = i;
        group[n++] = solution(i);
        if (n == kGroup) {
            solve_group(group, kt);
            for (int j = 0; j < kGroup; ++j) conserve(members[j]);
            n = 0;
        }
    }
    flush();
}

}  // namespace hs
