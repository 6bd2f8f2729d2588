// Advective flux through the interfaces between the active layers of every
// active segment of the current branch:
//
//   F(K,I) = -W(K,I) Cf
//
// with Cf the face value of the waterbody's scheme.  F is a gain for layer K
// and a loss for layer K+1.  Vertical diffusion is left to the implicit
// solution; the diffusivity enters here only through the QUICKEST curvature
// term.  The bottom face of a segment's bottom layer is the bed and is never
// computed here.
#include <algorithm>
#include <cmath>

#include "transport/transport.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

namespace {

// Rewrites the direction-1 coefficient row of interface k of waterbody jw from
// the thicknesses of the cell above (hu), the upwind cell (h) and the cell
// below (hb); used for the two interfaces next to the surface, where the
// surface cell has its own thickness.
void surface_row_direction_1(TransportWorkArrays& w, int k, int jw, Real hu, Real h, Real hb) {
    const Real m = std::min(h, hb);
    w.VERTICAL_CENTRE_DISTANCE(k, jw) = (h + hb) / 2.0;
    w.VERTICAL_LENGTH_SQUARED(k, 1, jw) = h * h;
    w.VERTICAL_INTERPOLATION_WEIGHT_1(k, 1, jw) = h / (hb + h);
    w.VERTICAL_INTERPOLATION_WEIGHT_2(k, 1, jw) = hb / (hb + h);
    w.VERTICAL_CURVATURE_DENOMINATOR_1(k, 1, jw) = (h + hu) * ((hb + 2.0 * h + hu) * 0.25);
    w.VERTICAL_CURVATURE_DENOMINATOR_2(k, 1, jw) = -((h + hu) * ((hb + h) * 0.25));
    w.VERTICAL_CURVATURE_DENOMINATOR_3(k, 1, jw) = ((hb + h) * 0.25) * (hb + 2.0 * h + hu);
    w.VERTICAL_CURVATURE_NUMERATOR_1(k, 1, jw) = (h - hb) * 0.5 * m;
    w.VERTICAL_CURVATURE_NUMERATOR_2(k, 1, jw) = (2.0 * h + hu - hb) * 0.5 * m;
    w.VERTICAL_CURVATURE_NUMERATOR_3(k, 1, jw) = (3.0 * h + hu) * 0.5 * m;
}

// Rewrites the direction-2 row of the surface interface kt from the
// thicknesses of the surface cell (g1) and the two cells below it (g2, g3).
void surface_row_direction_2(TransportWorkArrays& w, int kt, int jw, Real g1, Real g2, Real g3) {
    const Real m = std::min(g1, g2);
    w.VERTICAL_CENTRE_DISTANCE(kt, jw) = (g2 + g1) * 0.5;
    w.VERTICAL_LENGTH_SQUARED(kt, 2, jw) = g2 * g2;
    w.VERTICAL_INTERPOLATION_WEIGHT_1(kt, 2, jw) = g2 / (g2 + g1);
    w.VERTICAL_INTERPOLATION_WEIGHT_2(kt, 2, jw) = g1 / (g2 + g1);
    w.VERTICAL_CURVATURE_DENOMINATOR_1(kt, 2, jw) = ((g1 + 2.0 * g2 + g3) * 0.25) * (g2 + g1);
    w.VERTICAL_CURVATURE_DENOMINATOR_2(kt, 2, jw) = -(((g2 + g3) * 0.25) * (g2 + g1));
    w.VERTICAL_CURVATURE_DENOMINATOR_3(kt, 2, jw) = (g2 + g3) * ((g1 + 2.0 * g2 + g3) * 0.25);
    w.VERTICAL_CURVATURE_NUMERATOR_1(kt, 2, jw) = -((3.0 * g2 + g3) * 0.5 * m);
    w.VERTICAL_CURVATURE_NUMERATOR_2(kt, 2, jw) = (g1 - 2.0 * g2 - g3) * 0.5 * m;
    w.VERTICAL_CURVATURE_NUMERATOR_3(kt, 2, jw) = (g1 - g2) * 0.5 * m;
}

}  // namespace

void Transport::VERTICAL_FLUXES(ModelState& s) {
    require_allocated("VERTICAL_FLUXES");
    require_bound(TRANSPORT_FIELD_OLD, "TRANSPORT_FIELD_OLD", s, "VERTICAL_FLUXES");
    TransportWorkArrays& w = w_;
    RunScalars& run = s.run;
    const int jw = run.IWATERBODY;
    const int kt = run.KT;
    const int iu = run.IUPSTREAM_SEGMENT;
    const int id = run.IDOWNSTREAM_SEGMENT;
    const int nl = s.dims.NLAYERS;
    const Real dlt = run.DLT;
    const bool upwind = s.wb.UPWIND_TRANSPORT(jw);
    const bool ultimate = !upwind && s.wb.ULTIMATE_TRANSPORT(jw);

    const View2<Real>& C = TRANSPORT_FIELD_OLD;
    const auto& W = s.cell.VERTICAL_VELOCITY;
    const auto& dz_limited = s.cell.VERTICAL_DIFFUSIVITY_LIMITED;
    const auto& kb = s.seg.BOTTOM_LAYER;
    const auto& h = s.wb.LAYER_THICKNESS;
    const auto& q_centre = s.wb.LAYER_CENTRE_DISTANCE;
    auto& F = w.VERTICAL_TRANSPORT_FLUX;

    for (run.ISEGMENT = iu; run.ISEGMENT <= id; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = kb(i);

        if (upwind) {
            for (int k = kt; k <= kb_i - 1; ++k) {
                const Real wv = W(k, i);
                F(k, i) = -wv * (wv >= 0.0 ? C(k, i) : C(k + 1, i));
            }
            continue;
        }

        const Real surface = s.seg.SURFACE_LAYER_THICKNESS(i);
        for (int k = kt; k <= kb_i - 1; ++k) {
            const Real wv = W(k, i);
            int j;
            Real c1, c2, c3;
            if (wv >= 0.0) {
                j = 1;
                c2 = C(k, i);
                c1 = k == kt ? c2 : C(k - 1, i);
                c3 = C(k + 1, i);
                if (k == kt)
                    surface_row_direction_1(w, k, jw, surface, surface, h(kt + 1, jw));
                else if (k == kt + 1)
                    surface_row_direction_1(w, k, jw, surface, h(kt + 1, jw), h(kt + 2, jw));
            } else {
                j = 2;
                c1 = C(k, i);
                c2 = C(k + 1, i);
                c3 = k == kb_i - 1 ? c2 : C(k + 2, i);
                if (k == kt) {
                    // In a two-layer segment the layer two below the surface
                    // lies under the bed and its value is not used; its
                    // thickness only completes the row.
                    const Real h3 = kt + 2 <= nl ? h(kt + 2, jw) : h(kt + 1, jw);
                    surface_row_direction_2(w, kt, jw, surface, h(kt + 1, jw), h3);
                }
            }
            const Real cdist = w.VERTICAL_CENTRE_DISTANCE(k, jw);
            const Real c = wv * dlt / cdist;  // Courant number
            const Real a = 2.0 * (dlt * dz_limited(k, i) / (cdist * cdist) - (1.0 - c * c) / 6.0) *
                           w.VERTICAL_LENGTH_SQUARED(k, j, jw);
            const transport::StencilWeights ad = transport::quickest_advective_weights(
                a, c, j, w.VERTICAL_CURVATURE_NUMERATOR_1(k, j, jw), w.VERTICAL_CURVATURE_NUMERATOR_2(k, j, jw),
                w.VERTICAL_CURVATURE_NUMERATOR_3(k, j, jw), w.VERTICAL_CURVATURE_DENOMINATOR_1(k, j, jw),
                w.VERTICAL_CURVATURE_DENOMINATOR_2(k, j, jw), w.VERTICAL_CURVATURE_DENOMINATOR_3(k, j, jw),
                w.VERTICAL_INTERPOLATION_WEIGHT_1(k, j, jw), w.VERTICAL_INTERPOLATION_WEIGHT_2(k, j, jw));
            w.VERTICAL_ADVECTION_WEIGHT_1(k, i) = ad.w1;
            w.VERTICAL_ADVECTION_WEIGHT_2(k, i) = ad.w2;
            w.VERTICAL_ADVECTION_WEIGHT_3(k, i) = ad.w3;

            const Real cq = ad.w1 * c1 + ad.w2 * c2 + ad.w3 * c3;
            if (!ultimate) {
                F(k, i) = -wv * cq;
                continue;
            }

            // ULTIMATE limiter with the grid ratios of the upwind cell; the
            // surface cell and the cell below it take theirs from the actual
            // surface-layer geometry of the segment.
            Real r, k1, k2, k3;
            if (j == 1 && k == kt) {
                r = 1.0;
                k1 = 1.0;
                k2 = -2.0;
                k3 = 1.0;
            } else if ((j == 1 && k == kt + 1) || (j == 2 && k == kt)) {
                const Real r1 = s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i);
                const Real r2 = q_centre(kt + 1, jw);
                const Real hh = h(kt + 1, jw);
                const Real two_h2 = hh * hh + hh * hh;
                r = r1 / r2;
                k1 = two_h2 / ((r1 + r2) * r2);
                k2 = -two_h2 / (r1 * r2);
                k3 = two_h2 / ((r1 + r2) * r1);
            } else if (j == 1) {
                r = w.ULTIMATE_VERTICAL_RATIO(k, jw);
                k1 = w.ULTIMATE_VERTICAL_COEFFICIENT_1(k, jw);
                k2 = w.ULTIMATE_VERTICAL_COEFFICIENT_2(k, jw);
                k3 = w.ULTIMATE_VERTICAL_COEFFICIENT_3(k, jw);
            } else {
                r = q_centre(k, jw) / q_centre(k + 1, jw);
                k1 = w.ULTIMATE_VERTICAL_COEFFICIENT_1(k + 1, jw);
                k2 = w.ULTIMATE_VERTICAL_COEFFICIENT_2(k + 1, jw);
                k3 = w.ULTIMATE_VERTICAL_COEFFICIENT_3(k + 1, jw);
            }
            F(k, i) = -wv * transport::ultimate_limited_value(j, r, k1, k2, k3, c1, c2, c3, cq, std::abs(c));
        }
    }
}

}  // namespace hs
