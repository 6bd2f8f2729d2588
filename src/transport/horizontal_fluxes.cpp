// Advective and dispersive flux through the faces between the active
// segments of the current branch.
//
//   F(K,I) = sum_n DF_n C_n - U(K,I) Cf
//
// with Cf the face value of the scheme (upwind, QUICKEST on the uneven grid,
// or the ULTIMATE-limited QUICKEST value) and DF_n the dispersive weights of
// the face gradient.  F is a gain for segment I and a loss for segment I+1.
#include <algorithm>
#include <cmath>

#include "transport/transport.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

void Transport::HORIZONTAL_FLUXES(ModelState& s) {
    require_allocated("HORIZONTAL_FLUXES");
    require_bound(TRANSPORT_FIELD_OLD, "TRANSPORT_FIELD_OLD", s, "HORIZONTAL_FLUXES");
    TransportWorkArrays& w = w_;
    RunScalars& run = s.run;
    const int jw = run.IWATERBODY;
    const int kt = run.KT;
    const int iu = run.IUPSTREAM_SEGMENT;
    const int id = run.IDOWNSTREAM_SEGMENT;
    const Real dlt = run.DLT;
    const bool upwind = s.wb.UPWIND_TRANSPORT(jw);
    const bool ultimate = !upwind && s.wb.ULTIMATE_TRANSPORT(jw);

    const View2<Real>& C = TRANSPORT_FIELD_OLD;
    const auto& U = s.cell.U;
    const auto& Dx = s.cell.LONGITUDINAL_DISPERSION;
    const auto& weir = s.cell.INTERNAL_WEIR_CELL;
    const auto& kb = s.seg.BOTTOM_LAYER;
    auto& F = s.cell.HORIZONTAL_TRANSPORT_FLUX;

    for (run.ISEGMENT = iu; run.ISEGMENT <= id - 1; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        // The face exists down to the shallower of its two cells' bottoms;
        // below it lies a wall, which carries nothing in either direction.
        const int kb_face = std::min(kb(i), kb(i + 1));
        for (int k = kb_face + 1; k <= std::max(kb(i), kb(i + 1)); ++k) F(k, i) = 0.0;

        if (upwind) {
            for (int k = kt; k <= kb_face; ++k) {
                const Real u = U(k, i);
                const Real d = Dx(k, i) / w.HORIZONTAL_CENTRE_DISTANCE(k, i);
                if (u >= 0.0) {
                    w.HORIZONTAL_DIFFUSION_WEIGHT_2(k, i) = -d;
                    w.HORIZONTAL_DIFFUSION_WEIGHT_3(k, i) = d;
                    F(k, i) = (-d - u) * C(k, i) + d * C(k, i + 1);
                } else {
                    w.HORIZONTAL_DIFFUSION_WEIGHT_1(k, i) = -d;
                    w.HORIZONTAL_DIFFUSION_WEIGHT_2(k, i) = d;
                    F(k, i) = -d * C(k, i) + (d - u) * C(k, i + 1);
                }
            }
            continue;
        }

        const Real centre_distance = s.seg.SEGMENT_CENTRE_DISTANCE(i);
        for (int k = kt; k <= kb_face; ++k) {
            const Real u = U(k, i);
            const Real dx = Dx(k, i);
            const Real c = u * dlt / centre_distance;  // Courant number
            int j;
            Real c1, c2, c3;
            if (u >= 0.0) {
                j = 1;
                c2 = C(k, i);
                // The far-upstream value counts only where that cell exists,
                // is open, and feeds the upwind cell.
                c1 = (!weir(k, i - 1) && k <= kb(i - 1) && U(k, i - 1) > 0.0) ? C(k, i - 1) : c2;
                c3 = weir(k, i) ? c2 : C(k, i + 1);
            } else {
                j = 2;
                c1 = C(k, i);
                c2 = C(k, i + 1);
                c3 = (i != id - 1 && !weir(k, i + 1) && k <= kb(i + 2) && U(k, i + 2) < 0.0)
                         ? C(k, i + 2)
                         : c2;
                if (weir(k, i)) {
                    c2 = c1;
                    c3 = c1;
                }
            }

            const Real df1 = dx * w.HORIZONTAL_GRADIENT_COEFFICIENT_1(k, i, j);
            const Real df2 = dx * w.HORIZONTAL_GRADIENT_COEFFICIENT_2(k, i, j);
            const Real df3 = dx * w.HORIZONTAL_GRADIENT_COEFFICIENT_3(k, i, j);
            const Real cdist = w.HORIZONTAL_CENTRE_DISTANCE(k, i);
            const Real a = 2.0 * (dlt * dx / (cdist * cdist) - (1.0 - c * c) / 6.0) *
                           w.HORIZONTAL_LENGTH_SQUARED(k, i, j);
            const transport::StencilWeights ad = transport::quickest_advective_weights(
                a, c, j, w.HORIZONTAL_CURVATURE_NUMERATOR_1(k, i, j), w.HORIZONTAL_CURVATURE_NUMERATOR_2(k, i, j),
                w.HORIZONTAL_CURVATURE_NUMERATOR_3(k, i, j), w.HORIZONTAL_CURVATURE_DENOMINATOR_1(k, i, j),
                w.HORIZONTAL_CURVATURE_DENOMINATOR_2(k, i, j), w.HORIZONTAL_CURVATURE_DENOMINATOR_3(k, i, j),
                w.HORIZONTAL_INTERPOLATION_WEIGHT_1(k, i, j), w.HORIZONTAL_INTERPOLATION_WEIGHT_2(k, i, j));

            w.HORIZONTAL_DIFFUSION_WEIGHT_1(k, i) = df1;
            w.HORIZONTAL_DIFFUSION_WEIGHT_2(k, i) = df2;
            w.HORIZONTAL_DIFFUSION_WEIGHT_3(k, i) = df3;
            w.HORIZONTAL_ADVECTION_WEIGHT_1(k, i) = ad.w1;
            w.HORIZONTAL_ADVECTION_WEIGHT_2(k, i) = ad.w2;
            w.HORIZONTAL_ADVECTION_WEIGHT_3(k, i) = ad.w3;

            if (!ultimate) {
                F(k, i) = (df1 - u * ad.w1) * c1 + (df2 - u * ad.w2) * c2 + (df3 - u * ad.w3) * c3;
                continue;
            }

            // ULTIMATE limiter, with the grid ratios of the upwind segment.
            const int iw = j == 1 ? i : i + 1;
            const Real cq = ad.w1 * c1 + ad.w2 * c2 + ad.w3 * c3;
            const Real cf = transport::ultimate_limited_value(
                j, w.ULTIMATE_HORIZONTAL_RATIO(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(iw),
                w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(iw), c1, c2, c3, cq,
                std::abs(c));
            F(k, i) = df1 * c1 + df2 * c2 + df3 * c3 - u * cf;
        }
    }
}

}  // namespace hs
