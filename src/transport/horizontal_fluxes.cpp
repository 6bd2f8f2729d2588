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
#include "transport/face_stencil.hpp"
#include "transport/pairs.hpp"
#include "transport/transport.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

using transport::Column;
using transport::column;
using transport::stencil_code;
using transport::stencil_offset;

namespace {

// Upwind fluxes through n faces of one column, F = d (C(I+1) - C(I)) - U C(upwind)
// with d = Dx / centre distance, written without branches so that the loop
// runs in vector lanes (and compiled for the wider vector units too).
[[gnu::target_clones("default", "avx2", "avx512f")]] void upwind_faces(
    int n, const Real* __restrict U, const Real* __restrict Dx, const Real* __restrict Ci,
    const Real* __restrict Cn, Real* __restrict F, Real cdist) {
    for (int m = 0; m < n; ++m) {
        const Real u = U[m];
        const Real d = Dx[m] / cdist;
        const Real downstream = (-d - u) * Ci[m] + d * Cn[m];
        const Real upstream = -d * Ci[m] + (d - u) * Cn[m];
        F[m] = u >= 0.0 ? downstream : upstream;
    }
}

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
    // Only a temperature pass with constituent passes to follow keeps them.
    const bool keep = temperature && s.run.CONSTITUENT_COMPUTATION_ON;

    // The faces of this call: the whole branch's, or those of one block of a
    // blocked pass (the faces on the right of its columns).
    const int last = std::min(id, block_last_);
    for (run.ISEGMENT = std::max(iu, block_first_); run.ISEGMENT <= std::min(id - 1, last); ++run.ISEGMENT) {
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
            if (kb_face >= kt) {
#ifdef HS_BOUNDS_CHECK
                for (const Column<const Real>* col : {&U, &Dx, &Ci, &Cn}) {
                    (void)(*col)[kt];
                    (void)(*col)[kb_face];
                }
                (void)Fi[kt];
                (void)Fi[kb_face];
#endif
                upwind_faces(kb_face - kt + 1, &U[kt], &Dx[kt], &Ci[kt], &Cn[kt], &Fi[kt], cdist);
            }
            continue;
        }

        // The field's columns by offset from segment I: I-1, I, I+1, I+2.
        const Column<const Real> field[4] = {column(C, i - 1), Ci, Cn, column(C, i + 2)};
        const Column<Real> AD1 = column(w.HORIZONTAL_ADVECTION_WEIGHT_1, i);
        const Column<Real> AD2 = column(w.HORIZONTAL_ADVECTION_WEIGHT_2, i);
        const Column<Real> AD3 = column(w.HORIZONTAL_ADVECTION_WEIGHT_3, i);
        const Column<Real> E1 = column(horizontal_flux_weight_1_, i);
        const Column<Real> E2 = column(horizontal_flux_weight_2_, i);
        const Column<Real> E3 = column(horizontal_flux_weight_3_, i);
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
            const Real cdist_squared = cdist * cdist;

            // The stencil of face (k, i): flow direction, the offsets of the
            // cells standing as C1, C2, C3, and the coefficients.
            struct Stencil {
                int j, o1, o2, o3;
                const FaceCoefficients* q;
            };
            const auto stencil_of = [&](int k, Real u) {
                Stencil t;
                if (u >= 0.0) {
                    t.j = 1;
                    // The far-upstream value counts only where that cell
                    // exists, is open, and feeds the upwind cell.
                    t.o1 = (!weir_u[k] && k <= kb_u && Uu[k] > 0.0) ? -1 : 0;
                    t.o2 = 0;
                    t.o3 = weir[k] ? 0 : 1;
                } else {
                    t.j = 2;
                    t.o1 = 0;
                    t.o2 = 1;
                    t.o3 = (!last_face && !weir_d[k] && k <= kb_d && Ud[k] < 0.0) ? 2 : 1;
                    if (weir[k]) {
                        t.o2 = 0;
                        t.o3 = 0;
                    }
                }
                t.q = &faces[(t.j - 1) * 2 + ((replaced[k] >> (t.j - 1)) & 1)];
                if (keep) stencil[k] = stencil_code(t.j, t.o1, t.o2, t.o3);
                return t;
            };
            // The limited flux of one face from its weights.
            const auto limited = [&](int k, int j, Real u, Real abs_c, Real c1, Real c2, Real c3, Real df1,
                                     Real df2, Real df3, Real ad1, Real ad2, Real ad3) {
                // ULTIMATE limiter, with the grid ratios of the upwind segment.
                const int iw = j == 1 ? i : i + 1;
                const Real cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
                const Real cf = transport::ultimate_limited_value(
                    j, w.ULTIMATE_HORIZONTAL_RATIO(iw), ultimate_horizontal_inverse_ratio_(iw),
                    w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(iw),
                    w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(iw), c1, c2, c3, cq, abs_c);
                Fi[k] = df1 * c1 + df2 * c2 + df3 * c3 - u * cf;
            };

            // The limiter's coefficients of the two cells that can be upwind.
            Real ratio[2] = {}, inverse_ratio[2] = {}, limiter_1[2] = {}, limiter_2[2] = {}, limiter_3[2] = {};
            if (ultimate) upwind_limiters(i, ratio, inverse_ratio, limiter_1, limiter_2, limiter_3);

            int k = kt;
            // Two layers at a time.
            for (; k + 1 <= kb_face; k += 2) {
                using namespace transport;
                const Pair u = load(U, k);
                const Pair dx = load(Dx, k);
                const Stencil t0 = stencil_of(k, lower(u)), t1 = stencil_of(k + 1, upper(u));
                const FaceCoefficients &q0 = *t0.q, &q1 = *t1.q;
                const Pair c1 = pair(field[t0.o1 + 1][k], field[t1.o1 + 1][k + 1]);
                const Pair c2 = pair(field[t0.o2 + 1][k], field[t1.o2 + 1][k + 1]);
                const Pair c3 = pair(field[t0.o3 + 1][k], field[t1.o3 + 1][k + 1]);
                const Pair vdlt = broadcast(dlt);
                const Pair c = u * vdlt / broadcast(centre_distance);  // Courant number
                const Pair df1 = dx * pair(q0.gradient_1, q1.gradient_1);
                const Pair df2 = dx * pair(q0.gradient_2, q1.gradient_2);
                const Pair df3 = dx * pair(q0.gradient_3, q1.gradient_3);
                const Pair a = broadcast(2.0) *
                               (vdlt * dx / broadcast(cdist_squared) - (broadcast(1.0) - c * c) / broadcast(6.0)) *
                               pair(q0.length_squared, q1.length_squared);
                const Pair half = broadcast(0.5);
                const Pair w1 = pair(q0.weight_1, q1.weight_1);
                const Pair s1 = (a - c * pair(q0.numerator_1, q1.numerator_1) * half) /
                                pair(q0.denominator_1, q1.denominator_1);
                const Pair ad2 = (a - c * pair(q0.numerator_2, q1.numerator_2) * half) /
                                     pair(q0.denominator_2, q1.denominator_2) +
                                 pair(q0.weight_2, q1.weight_2);
                const Pair s3 = (a - c * pair(q0.numerator_3, q1.numerator_3) * half) /
                                pair(q0.denominator_3, q1.denominator_3);
                // The downstream cell takes the linear weight: cell 3 in
                // direction 1, cell 1 in direction 2.
                const Pair direction_1 = mask(t0.j == 1, t1.j == 1);
                const Pair ad1 = select(direction_1, s1, s1 + w1);
                const Pair ad3 = select(direction_1, s3 + w1, s3);
                if (!ultimate) {
                    const Pair e1 = df1 - u * ad1, e2 = df2 - u * ad2, e3 = df3 - u * ad3;
                    if (keep) {
                        store(E1, k, e1);
                        store(E2, k, e2);
                        store(E3, k, e3);
                    }
                    store(Fi, k, e1 * c1 + e2 * c2 + e3 * c3);
                    continue;
                }
                if (keep) {
                    store(AD1, k, ad1);
                    store(AD2, k, ad2);
                    store(AD3, k, ad3);
                }
                // ULTIMATE limiter, with the grid ratios of the upwind segment.
                const Pair cf = ultimate_limited_values(
                    direction_1, select(direction_1, broadcast(ratio[0]), broadcast(ratio[1])),
                    select(direction_1, broadcast(inverse_ratio[0]), broadcast(inverse_ratio[1])),
                    select(direction_1, broadcast(limiter_1[0]), broadcast(limiter_1[1])),
                    select(direction_1, broadcast(limiter_2[0]), broadcast(limiter_2[1])),
                    select(direction_1, broadcast(limiter_3[0]), broadcast(limiter_3[1])), c1, c2, c3,
                    ad1 * c1 + ad2 * c2 + ad3 * c3, absolute(c));
                store(Fi, k, df1 * c1 + df2 * c2 + df3 * c3 - u * cf);
            }
            // The last layer alone.
            for (; k <= kb_face; ++k) {
                const Real u = U[k];
                const Real dx = Dx[k];
                const Real c = u * dlt / centre_distance;  // Courant number
                const Stencil t = stencil_of(k, u);
                const FaceCoefficients& q = *t.q;
                const Real c1 = field[t.o1 + 1][k], c2 = field[t.o2 + 1][k], c3 = field[t.o3 + 1][k];
                const Real df1 = dx * q.gradient_1;
                const Real df2 = dx * q.gradient_2;
                const Real df3 = dx * q.gradient_3;
                const Real a = 2.0 * (dlt * dx / cdist_squared - (1.0 - c * c) / 6.0) * q.length_squared;
                const transport::StencilWeights ad = transport::quickest_advective_weights(
                    a, c, t.j, q.numerator_1, q.numerator_2, q.numerator_3, q.denominator_1, q.denominator_2,
                    q.denominator_3, q.weight_1, q.weight_2);
                if (!ultimate) {
                    const Real e1 = df1 - u * ad.w1, e2 = df2 - u * ad.w2, e3 = df3 - u * ad.w3;
                    if (keep) {
                        E1[k] = e1;
                        E2[k] = e2;
                        E3[k] = e3;
                    }
                    Fi[k] = e1 * c1 + e2 * c2 + e3 * c3;
                    continue;
                }
                if (keep) {
                    AD1[k] = ad.w1;
                    AD2[k] = ad.w2;
                    AD3[k] = ad.w3;
                }
                limited(k, t.j, u, std::abs(c), c1, c2, c3, df1, df2, df3, ad.w1, ad.w2, ad.w3);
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
        {
            const Column<const Real> Dx = column(s.cell.LONGITUDINAL_DISPERSION, i);
            const Column<const std::uint8_t> replaced = column(horizontal_replaced_, i);
            const FaceCoefficients* faces = &horizontal_faces_[static_cast<std::size_t>(i * 4)];
            const Real centre_distance = s.seg.SEGMENT_CENTRE_DISTANCE(i);
            // The limiter's coefficients of the two cells that can be upwind.
            Real ratio[2], inverse_ratio[2], limiter_1[2], limiter_2[2], limiter_3[2];
            upwind_limiters(i, ratio, inverse_ratio, limiter_1, limiter_2, limiter_3);
            int k = kt;
            // Two layers at a time, as the scalar loop below does each.
            for (; k + 1 <= kb_face; k += 2) {
                using namespace transport;
                const std::uint8_t code0 = stencil[k], code1 = stencil[k + 1];
                const int j0 = (code0 & 1) + 1, j1 = (code1 & 1) + 1;
                const FaceCoefficients& q0 = faces[(j0 - 1) * 2 + ((replaced[k] >> (j0 - 1)) & 1)];
                const FaceCoefficients& q1 = faces[(j1 - 1) * 2 + ((replaced[k + 1] >> (j1 - 1)) & 1)];
                const Pair u = load(U, k), dx = load(Dx, k);
                const Pair abs_c = absolute(u * broadcast(dlt) / broadcast(centre_distance));
                const Pair c1 = pair(field[stencil_offset(code0, 1) + 1][k], field[stencil_offset(code1, 1) + 1][k + 1]);
                const Pair c2 = pair(field[stencil_offset(code0, 2) + 1][k], field[stencil_offset(code1, 2) + 1][k + 1]);
                const Pair c3 = pair(field[stencil_offset(code0, 3) + 1][k], field[stencil_offset(code1, 3) + 1][k + 1]);
                const Pair cq = load(AD1, k) * c1 + load(AD2, k) * c2 + load(AD3, k) * c3;
                const Pair direction_1 = mask(j0 == 1, j1 == 1);
                const Pair cf = ultimate_limited_values(
                    direction_1, select(direction_1, broadcast(ratio[0]), broadcast(ratio[1])),
                    select(direction_1, broadcast(inverse_ratio[0]), broadcast(inverse_ratio[1])),
                    select(direction_1, broadcast(limiter_1[0]), broadcast(limiter_1[1])),
                    select(direction_1, broadcast(limiter_2[0]), broadcast(limiter_2[1])),
                    select(direction_1, broadcast(limiter_3[0]), broadcast(limiter_3[1])), c1, c2, c3, cq, abs_c);
                store(Fi, k,
                      dx * pair(q0.gradient_1, q1.gradient_1) * c1 + dx * pair(q0.gradient_2, q1.gradient_2) * c2 +
                          dx * pair(q0.gradient_3, q1.gradient_3) * c3 - u * cf);
            }
            for (; k <= kb_face; ++k) {
                const std::uint8_t code = stencil[k];
                const int j = (code & 1) + 1;
                const FaceCoefficients& q = faces[(j - 1) * 2 + ((replaced[k] >> (j - 1)) & 1)];
                const Real u = U[k], dx = Dx[k];
                const Real abs_c = std::abs(u * dlt / centre_distance);
                const Real c1 = field[stencil_offset(code, 1) + 1][k];
                const Real c2 = field[stencil_offset(code, 2) + 1][k];
                const Real c3 = field[stencil_offset(code, 3) + 1][k];
                const Real ad1 = AD1[k], ad2 = AD2[k], ad3 = AD3[k];
                const int iw = j == 1 ? i : i + 1;
                const Real cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
                const Real cf = transport::ultimate_limited_value(
                    j, w.ULTIMATE_HORIZONTAL_RATIO(iw), ultimate_horizontal_inverse_ratio_(iw),
                    w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(iw), w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(iw),
                    w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(iw), c1, c2, c3, cq, abs_c);
                Fi[k] = dx * q.gradient_1 * c1 + dx * q.gradient_2 * c2 + dx * q.gradient_3 * c3 - u * cf;
            }
        }
    }

    if (last < id) return;  // a block of a blocked pass: the record waits for the last one
    if (keep && !upwind) {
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
