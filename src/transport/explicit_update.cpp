// Explicit part of the step for every active cell of the current branch:
//
//   N A_new = C A_old + DLT [ (F_right BHR_right - F_left BHR_left) / L
//                             + (1 - theta) (V_bottom B_bottom - V_top B_top)
//                             + Q / L ]  (+ DLT R A_new with constituents on)
//
// The result is the right side of the implicit vertical solution.
#include <algorithm>

#include "transport/columns.hpp"
#include "transport/transport.hpp"

namespace hs {

using transport::Column;
using transport::column;

namespace {

// The cells of a column between the surface cell and the bed cell, n of
// them from the first one each pointer points at (the vertical flux and face
// width from the face above the first).  Four divisions a cell make this
// loop the divider's: it is compiled for the wider vector units too, and the
// processor's own is taken at run time (the same IEEE operations in every
// lane, so the same numbers).
[[gnu::target_clones("default", "avx2", "avx512f")]] void update_interior(
    int n, const Real* __restrict C, const Real* __restrict A, const Real* __restrict F,
    const Real* __restrict Fu, const Real* __restrict bhr, const Real* __restrict bhr_u,
    const Real* __restrict V, const Real* __restrict B, const Real* __restrict Q, Real* __restrict N, Real dlt,
    Real length, Real explicit_share) {
    for (int m = 0; m < n; ++m)
        N[m] = (C[m] * A[m] / dlt + (F[m] * bhr[m] - Fu[m] * bhr_u[m]) / length +
                explicit_share * (V[m + 1] * B[m + 1] - V[m] * B[m]) + Q[m] / length) *
               dlt / A[m];
}

}  // namespace

void Transport::EXPLICIT_UPDATE(ModelState& s) {
    require_allocated("EXPLICIT_UPDATE");
    require_bound(TRANSPORT_FIELD_OLD, "TRANSPORT_FIELD_OLD", s, "EXPLICIT_UPDATE");
    require_bound(TRANSPORT_FIELD_NEW, "TRANSPORT_FIELD_NEW", s, "EXPLICIT_UPDATE");
    require_bound(TRANSPORT_SOURCE_SINK, "TRANSPORT_SOURCE_SINK", s, "EXPLICIT_UPDATE");
    const bool kinetics = s.run.CONSTITUENT_COMPUTATION_ON;
    if (kinetics)
        require_bound(TRANSPORT_KINETIC_SOURCE, "TRANSPORT_KINETIC_SOURCE", s, "EXPLICIT_UPDATE");

    RunScalars& run = s.run;
    const int jw = run.IWATERBODY;
    const int kt = run.KT;
    const int iu = run.IUPSTREAM_SEGMENT;
    const int id = run.IDOWNSTREAM_SEGMENT;
    const Real dlt = run.DLT;
    const Real explicit_share = 1.0 - s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw);

    const View2<Real>& C = TRANSPORT_FIELD_OLD;
    View2<Real>& N = TRANSPORT_FIELD_NEW;
    const View2<Real>& Q = TRANSPORT_SOURCE_SINK;
    const View2<Real>& R = TRANSPORT_KINETIC_SOURCE;
    const auto& F = s.cell.HORIZONTAL_TRANSPORT_FLUX;
    const auto& V = w_.VERTICAL_TRANSPORT_FLUX;
    const auto& area = s.cell.CELL_AREA;
    const auto& bhr = s.cell.BHR;
    const auto& b = s.cell.CELL_WIDTH_BOTTOM_FACE;
    const auto& kb = s.seg.BOTTOM_LAYER;
    const auto& bhrkt1 = s.seg.BHRKT1;

    for (run.ISEGMENT = std::max(iu, block_first_); run.ISEGMENT <= std::min(id, block_last_); ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = kb(i);
        const Real length = s.seg.SEGMENT_LENGTH(i);
        const Column<const Real> Ci = column(C, i);
        const Column<Real> Ni = column(N, i);
        const Column<const Real> Qi = column(Q, i);
        const Column<const Real> Fi = column(F, i);
        const Column<const Real> Fu = column(F, i - 1);
        const Column<const Real> Vi = column(V, i);
        const Column<const Real> Ai = column(area, i);
        const Column<const Real> Bi = column(b, i);
        const Column<const Real> bhr_i = column(bhr, i);
        const Column<const Real> bhr_u = column(bhr, i - 1);

        // Surface cell: old content on the start-of-step area, new level on
        // the new area; no flux through the water surface.
        Ni[kt] = (Ci[kt] * s.seg.SURFACE_CELL_AREA_OLD(i) / dlt +
                  (Fi[kt] * bhrkt1(i) - Fu[kt] * bhrkt1(i - 1)) / length +
                  (kt < kb_i ? explicit_share * Vi[kt] * Bi[kt] : 0.0) + Qi[kt] / length) *
                 dlt / s.seg.SURFACE_CELL_AREA(i);

        // Cells below; nothing crosses the bed, whatever the flux array
        // still holds from a time when that face lay inside the water column.
        if (kb_i - 1 >= kt + 1) {
            const int k = kt + 1, last = kb_i - 1;
#ifdef HS_BOUNDS_CHECK
            for (const Column<const Real>* col : {&Ci, &Ai, &Fi, &Fu, &bhr_i, &bhr_u, &Vi, &Bi, &Qi}) {
                (void)(*col)[k - 1];
                (void)(*col)[last];
            }
            (void)Ni[k];
            (void)Ni[last];
#endif
            update_interior(last - kt, &Ci[k], &Ai[k], &Fi[k], &Fu[k], &bhr_i[k], &bhr_u[k], &Vi[k - 1], &Bi[k - 1],
                            &Qi[k], &Ni[k], dlt, length, explicit_share);
        }
        if (kb_i > kt) {
            const int k = kb_i;
            Ni[k] = (Ci[k] * Ai[k] / dlt + (Fi[k] * bhr_i[k] - Fu[k] * bhr_u[k]) / length +
                     explicit_share * (0.0 - Vi[k - 1] * Bi[k - 1]) + Qi[k] / length) *
                    dlt / Ai[k];
        }

        if (kinetics) {
            const Column<const Real> Ri = column(R, i);
            for (int k = kt; k <= kb_i; ++k) Ni[k] += dlt * Ri[k];
        }
    }
}

}  // namespace hs
