// Implicit vertical transport of every active column of the current branch:
// the vertical diffusion, always implicit, and the share theta of the
// vertical advection as centred differences.  The flux through face K
// (per unit area, positive towards layer K+1) is
//
//   f_K = theta W (N_K + N_K+1) / 2 - Dz (N_K+1 - N_K) / dz_K,
//
// and each cell balances A_K (N_K - N*_K) / DLT = B_K-1 f_K-1 - B_K f_K with
// N* the explicit level; no flux crosses the water surface or the bed.
#include <cmath>
#include <string>

#include "core/errors.hpp"
#include "transport/transport.hpp"

namespace hs {

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void zero_pivot(int k, int i) {
    throw NonFiniteValue("TRIDIAGONAL_SOLUTION: the vertical transport system of segment " + std::to_string(i) +
                         " has a zero or non-finite pivot at layer " + std::to_string(k));
}

inline void check_pivot(Real beta, int k, int i) {
    if (!(std::abs(beta) > 0.0) || !std::isfinite(beta)) zero_pivot(k, i);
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

    const auto& W = s.cell.VERTICAL_VELOCITY;
    const auto& Dz = s.cell.VERTICAL_DIFFUSIVITY;
    const auto& B = s.cell.CELL_WIDTH_BOTTOM_FACE;
    const auto& area = s.cell.CELL_AREA;
    const auto& q_centre = s.wb.LAYER_CENTRE_DISTANCE;
    auto& lower = w.TRIDIAGONAL_LOWER;
    auto& diagonal = w.TRIDIAGONAL_DIAGONAL;
    auto& upper = w.TRIDIAGONAL_UPPER;

    for (run.ISEGMENT = iu; run.ISEGMENT <= id; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        // Per interface: e = Dz / dz, the diffusive conductance (m/s), and
        // v = theta W / 2, the implicit advective share (m/s); per cell
        // p = DLT / A.  The surface interface and the surface cell use the
        // segment's own surface geometry.  (e_above, v_above) belong to the
        // interface above the row at hand.
        Real e_above = Dz(kt, i) / s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i);
        Real v_above = theta * 0.5 * W(kt, i);
        const Real p_surface = dlt / s.seg.SURFACE_CELL_AREA(i);

        // Surface row.
        lower(kt, i) = 0.0;
        upper(kt, i) = (v_above - e_above) * B(kt, i) * p_surface;
        diagonal(kt, i) = 1.0 + (e_above + v_above) * B(kt, i) * p_surface;
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;

        // Rows between the surface and the bed.
        for (int k = kt + 1; k <= kb_i - 1; ++k) {
            const Real e = Dz(k, i) / q_centre(k, jw);
            const Real v = theta * 0.5 * W(k, i);
            const Real p = dlt / area(k, i);
            const Real b_above = B(k - 1, i), b_below = B(k, i);
            lower(k, i) = -(e_above + v_above) * b_above * p;
            upper(k, i) = (v - e) * b_below * p;
            diagonal(k, i) = 1.0 + ((e + v) * b_below + (e_above - v_above) * b_above) * p;
            e_above = e;
            v_above = v;
        }

        // Bed row: nothing crosses the bed.
        const int k = kb_i;
        const Real p = dlt / area(k, i);
        lower(k, i) = -(e_above + v_above) * B(k - 1, i) * p;
        upper(k, i) = 0.0;
        diagonal(k, i) = 1.0 + (e_above - v_above) * B(k - 1, i) * p;
    }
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
    const auto& a = w.TRIDIAGONAL_LOWER;
    const auto& b = w.TRIDIAGONAL_DIAGONAL;
    const auto& c = w.TRIDIAGONAL_UPPER;
    auto& rhs = w.TRIDIAGONAL_RIGHT_SIDE;
    auto& beta = w.ELIMINATION_DIAGONAL;
    auto& gamma = w.ELIMINATION_RIGHT_SIDE;

    for (run.ISEGMENT = iu; run.ISEGMENT <= id; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = s.seg.BOTTOM_LAYER(i);
        // A single-layer column keeps its explicit value.
        if (s.seg.SINGLE_LAYER_SEGMENT(i) || kb_i <= kt) continue;

        for (int k = kt; k <= kb_i; ++k) rhs(k, i) = N(k, i);

        // Forward elimination (no pivoting): beta is the eliminated diagonal,
        // gamma the eliminated right side, both with the factor a / beta of
        // the row above.  A vanishing pivot would turn the column into
        // infinities; the run stops there and says where.
        Real beta_above = b(kt, i);
        Real gamma_above = rhs(kt, i);
        check_pivot(beta_above, kt, i);
        beta(kt, i) = beta_above;
        gamma(kt) = gamma_above;
        for (int k = kt + 1; k <= kb_i; ++k) {
            const Real factor = a(k, i) / beta_above;
            beta_above = b(k, i) - factor * c(k - 1, i);
            gamma_above = rhs(k, i) - factor * gamma_above;
            check_pivot(beta_above, k, i);
            beta(k, i) = beta_above;
            gamma(k) = gamma_above;
        }

        // Back substitution.
        Real below = gamma(kb_i) / beta(kb_i, i);
        N(kb_i, i) = below;
        for (int k = kb_i - 1; k >= kt; --k) {
            below = (gamma(k) - c(k, i) * below) / beta(k, i);
            N(k, i) = below;
        }
    }
}

}  // namespace hs
