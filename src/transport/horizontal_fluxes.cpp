// Advective and dispersive flux through the faces between the active
// segments of the current branch.
//
//   F(K,I) = sum_n DF_n C_n - U(K,I) Cf
//
// with Cf the face value of the scheme (upwind, QUICKEST on the uneven grid,
// or the ULTIMATE-limited QUICKEST value) and DF_n the dispersive weights of
// the face gradient.  F is a gain for segment I and a loss for segment I+1.
//
// The stencil of a face and its QUICKEST weights depend on the velocities,
// the dispersion, the grid and the timestep, not on the field: the pass of
// the temperature builds them and keeps them by face; the constituent passes
// of the same step and branch only apply them to their own field (and run
// the limiter on it).
#include <algorithm>
#include <cmath>

#include "transport/columns.hpp"
#include "transport/transport.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

using transport::Column;
using transport::column;

namespace {

// Stencil code of a face: bit 0 set for flow direction 2; bits 1-2, 3-4 and
// 5-6 the segment offsets + 1 (from the face's left segment I) of the cells
// whose values stand as C1, C2 and C3.
inline std::uint8_t stencil_code(int direction, int o1, int o2, int o3) {
    return static_cast<std::uint8_t>((direction - 1) | ((o1 + 1) << 1) | ((o2 + 1) << 3) | ((o3 + 1) << 5));
}
inline int stencil_offset(std::uint8_t code, int n) { return ((code >> (2 * n - 1)) & 3) - 1; }

}  // namespace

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
    const auto& kb = s.seg.BOTTOM_LAYER;
    auto& F = s.cell.HORIZONTAL_TRANSPORT_FLUX;

    // Weights left by this step's temperature pass of the branch, or built
    // now (and kept when this is that pass).
    const bool temperature = temperature_pass(s);
    PassRecord& record = horizontal_record_[static_cast<std::size_t>(iu)];
    const bool reuse = !upwind && !temperature && record_matches(record, s);

    for (run.ISEGMENT = iu; run.ISEGMENT <= id - 1; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const Column<Real> Fi = column(F, i);
        // The face exists down to the shallower of its two cells' bottoms;
        // below it lies a wall, which carries nothing in either direction.
        const int kb_face = std::min(kb(i), kb(i + 1));
        for (int k = kb_face + 1; k <= std::max(kb(i), kb(i + 1)); ++k) Fi[k] = 0.0;

        const Column<const Real> U = column(s.cell.U, i);
        const Column<const Real> Ci = column(C, i);
        const Column<const Real> Cn = column(C, i + 1);

        if (upwind) {
            const Column<const Real> Dx = column(s.cell.LONGITUDINAL_DISPERSION, i);
            const Real cdist = horizontal_centre_distance_(i);
            for (int k = kt; k <= kb_face; ++k) {
                const Real u = U[k];
                const Real d = Dx[k] / cdist;
                Fi[k] = u >= 0.0 ? (-d - u) * Ci[k] + d * Cn[k] : -d * Ci[k] + (d - u) * Cn[k];
            }
            continue;
        }

        // The field's columns by offset from segment I: I-1, I, I+1, I+2.
        const Column<const Real> field[4] = {column(C, i - 1), Ci, Cn, column(C, i + 2)};
        const Column<Real> DF1 = column(w.HORIZONTAL_DIFFUSION_WEIGHT_1, i);
        const Column<Real> DF2 = column(w.HORIZONTAL_DIFFUSION_WEIGHT_2, i);
        const Column<Real> DF3 = column(w.HORIZONTAL_DIFFUSION_WEIGHT_3, i);
        const Column<Real> AD1 = column(w.HORIZONTAL_ADVECTION_WEIGHT_1, i);
        const Column<Real> AD2 = column(w.HORIZONTAL_ADVECTION_WEIGHT_2, i);
        const Column<Real> AD3 = column(w.HORIZONTAL_ADVECTION_WEIGHT_3, i);
        const Column<Real> E1 = column(horizontal_flux_weight_1_, i);
        const Column<Real> E2 = column(horizontal_flux_weight_2_, i);
        const Column<Real> E3 = column(horizontal_flux_weight_3_, i);
        const Column<Real> courant = column(horizontal_courant_, i);
        const Column<std::uint8_t> stencil = column(horizontal_stencil_, i);

        if (!reuse) {
            const Column<const Real> Dx = column(s.cell.LONGITUDINAL_DISPERSION, i);
            const Column<const Real> Uu = column(s.cell.U, i - 1);
            const Column<const Real> Ud = column(s.cell.U, i + 2);
            const Column<const Logical> weir_u = column(s.cell.INTERNAL_WEIR_CELL, i - 1);
            const Column<const Logical> weir = column(s.cell.INTERNAL_WEIR_CELL, i);
            const Column<const Logical> weir_d = column(s.cell.INTERNAL_WEIR_CELL, i + 1);
            const Column<const std::uint8_t> replaced = column(horizontal_replaced_, i);
            const FaceCoefficients* faces = &horizontal_faces_[static_cast<std::size_t>(i * 4)];
            const int kb_u = kb(i - 1), kb_d = kb(i + 2);
            const bool last_face = i == id - 1;
            const Real centre_distance = s.seg.SEGMENT_CENTRE_DISTANCE(i);
            const Real cdist = horizontal_centre_distance_(i);
            for (int k = kt; k <= kb_face; ++k) {
                const Real u = U[k];
                const Real dx = Dx[k];
                const Real c = u * dlt / centre_distance;  // Courant number
                int j, o1, o2, o3;
                if (u >= 0.0) {
                    j = 1;
                    // The far-upstream value counts only where that cell
                    // exists, is open, and feeds the upwind cell.
                    o1 = (!weir_u[k] && k <= kb_u && Uu[k] > 0.0) ? -1 : 0;
                    o2 = 0;
                    o3 = weir[k] ? 0 : 1;
                } else {
                    j = 2;
                    o1 = 0;
                    o2 = 1;
                    o3 = (!last_face && !weir_d[k] && k <= kb_d && Ud[k] < 0.0) ? 2 : 1;
                    if (weir[k]) {
                        o2 = 0;
                        o3 = 0;
                    }
                }
                const Real c1 = field[o1 + 1][k], c2 = field[o2 + 1][k], c3 = field[o3 + 1][k];
                const FaceCoefficients& q = faces[(j - 1) * 2 + ((replaced[k] >> (j - 1)) & 1)];

                const Real df1 = dx * q.gradient_1;
                const Real df2 = dx * q.gradient_2;
                const Real df3 = dx * q.gradient_3;
                const Real a = 2.0 * (dlt * dx / (cdist * cdist) - (1.0 - c * c) / 6.0) * q.length_squared;
                const transport::StencilWeights ad = transport::quickest_advective_weights(
                    a, c, j, q.numerator_1, q.numerator_2, q.numerator_3, q.denominator_1, q.denominator_2,
                    q.denominator_3, q.weight_1, q.weight_2);
                stencil[k] = stencil_code(j, o1, o2, o3);

                if (!ultimate) {
                    const Real e1 = df1 - u * ad.w1, e2 = df2 - u * ad.w2, e3 = df3 - u * ad.w3;
                    E1[k] = e1;
                    E2[k] = e2;
                    E3[k] = e3;
                    Fi[k] = e1 * c1 + e2 * c2 + e3 * c3;
                    continue;
                }

                DF1[k] = df1;
                DF2[k] = df2;
                DF3[k] = df3;
                AD1[k] = ad.w1;
                AD2[k] = ad.w2;
                AD3[k] = ad.w3;
                const Real abs_c = std::abs(c);
                courant[k] = abs_c;
                // ULTIMATE limiter, with the grid ratios of the upwind segment.
                const int iw = j == 1 ? i : i + 1;
                const Real cq = ad.w1 * c1 + ad.w2 * c2 + ad.w3 * c3;
                const Real cf = transport::ultimate_limited_value(
                    j, w.ULTIMATE_HORIZONTAL_RATIO(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(iw),
                    w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(iw), c1, c2, c3,
                    cq, abs_c);
                Fi[k] = df1 * c1 + df2 * c2 + df3 * c3 - u * cf;
            }
            continue;
        }

        // A constituent: the temperature pass's stencils and weights.
        if (!ultimate) {
            for (int k = kt; k <= kb_face; ++k) {
                const std::uint8_t code = stencil[k];
                const Real c1 = field[stencil_offset(code, 1) + 1][k];
                const Real c2 = field[stencil_offset(code, 2) + 1][k];
                const Real c3 = field[stencil_offset(code, 3) + 1][k];
                Fi[k] = E1[k] * c1 + E2[k] * c2 + E3[k] * c3;
            }
            continue;
        }
        for (int k = kt; k <= kb_face; ++k) {
            const std::uint8_t code = stencil[k];
            const int j = (code & 1) + 1;
            const Real c1 = field[stencil_offset(code, 1) + 1][k];
            const Real c2 = field[stencil_offset(code, 2) + 1][k];
            const Real c3 = field[stencil_offset(code, 3) + 1][k];
            const Real ad1 = AD1[k], ad2 = AD2[k], ad3 = AD3[k];
            const int iw = j == 1 ? i : i + 1;
            const Real cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
            const Real cf = transport::ultimate_limited_value(
                j, w.ULTIMATE_HORIZONTAL_RATIO(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(iw),
                w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(iw), c1, c2, c3, cq,
                courant[k]);
            Fi[k] = DF1[k] * c1 + DF2[k] * c2 + DF3[k] * c3 - U[k] * cf;
        }
    }

    if (temperature && !upwind) {
        record.valid = true;
        record.downstream = id;
        record.surface = kt;
        record.waterbody = jw;
        record.dlt = dlt;
        record.ultimate = ultimate;
    } else if (!reuse) {
        record.valid = false;  // the kept weights are this pass's now
    }
}

}  // namespace hs
