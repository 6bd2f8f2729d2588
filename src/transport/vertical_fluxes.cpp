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
//
// The QUICKEST weights depend on the vertical velocity, the diffusivity, the
// layers and the timestep alone: the pass of the temperature builds them; the
// constituent passes of the same step and branch apply them to their own
// field (and run the limiter on it).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "transport/columns.hpp"
#include "transport/pairs.hpp"
#include "transport/transport.hpp"
#include "transport/transport_schemes.hpp"

namespace hs {

using transport::Column;
using transport::column;

namespace {

// One row of the vertical coefficient families: an interface and a flow
// direction.
struct VerticalRow {
    Real centre_distance, length_squared, weight_1, weight_2;
    Real denominator_1, denominator_2, denominator_3;
    Real numerator_1, numerator_2, numerator_3;
};

// The direction-1 row of an interface next to the surface from the
// thicknesses of the cell above (hu), the upwind cell (h) and the cell below
// (hb): the surface cell has its own thickness.
VerticalRow surface_row_direction_1(Real hu, Real h, Real hb) {
    const Real m = std::min(h, hb);
    VerticalRow r;
    r.centre_distance = (h + hb) / 2.0;
    r.length_squared = h * h;
    r.weight_1 = h / (hb + h);
    r.weight_2 = hb / (hb + h);
    r.denominator_1 = (h + hu) * ((hb + 2.0 * h + hu) * 0.25);
    r.denominator_2 = -((h + hu) * ((hb + h) * 0.25));
    r.denominator_3 = ((hb + h) * 0.25) * (hb + 2.0 * h + hu);
    r.numerator_1 = (h - hb) * 0.5 * m;
    r.numerator_2 = (2.0 * h + hu - hb) * 0.5 * m;
    r.numerator_3 = (3.0 * h + hu) * 0.5 * m;
    return r;
}

// The direction-2 row of the surface interface from the thicknesses of the
// surface cell (g1) and the two cells below it (g2, g3).
VerticalRow surface_row_direction_2(Real g1, Real g2, Real g3) {
    const Real m = std::min(g1, g2);
    VerticalRow r;
    r.centre_distance = (g2 + g1) * 0.5;
    r.length_squared = g2 * g2;
    r.weight_1 = g2 / (g2 + g1);
    r.weight_2 = g1 / (g2 + g1);
    r.denominator_1 = ((g1 + 2.0 * g2 + g3) * 0.25) * (g2 + g1);
    r.denominator_2 = -(((g2 + g3) * 0.25) * (g2 + g1));
    r.denominator_3 = (g2 + g3) * ((g1 + 2.0 * g2 + g3) * 0.25);
    r.numerator_1 = -((3.0 * g2 + g3) * 0.5 * m);
    r.numerator_2 = (g1 - 2.0 * g2 - g3) * 0.5 * m;
    r.numerator_3 = (g1 - g2) * 0.5 * m;
    return r;
}

// Writes a row into the waterbody's coefficient arrays.
void store_row(TransportWorkArrays& w, int k, int j, int jw, const VerticalRow& r) {
    w.VERTICAL_CENTRE_DISTANCE(k, jw) = r.centre_distance;
    w.VERTICAL_LENGTH_SQUARED(k, j, jw) = r.length_squared;
    w.VERTICAL_INTERPOLATION_WEIGHT_1(k, j, jw) = r.weight_1;
    w.VERTICAL_INTERPOLATION_WEIGHT_2(k, j, jw) = r.weight_2;
    w.VERTICAL_CURVATURE_DENOMINATOR_1(k, j, jw) = r.denominator_1;
    w.VERTICAL_CURVATURE_DENOMINATOR_2(k, j, jw) = r.denominator_2;
    w.VERTICAL_CURVATURE_DENOMINATOR_3(k, j, jw) = r.denominator_3;
    w.VERTICAL_CURVATURE_NUMERATOR_1(k, j, jw) = r.numerator_1;
    w.VERTICAL_CURVATURE_NUMERATOR_2(k, j, jw) = r.numerator_2;
    w.VERTICAL_CURVATURE_NUMERATOR_3(k, j, jw) = r.numerator_3;
}

// The coefficient rows of one flow direction of a waterbody, as columns over
// the interfaces.
struct DirectionRows {
    Column<const Real> length_squared, weight_1, weight_2;
    Column<const Real> denominator_1, denominator_2, denominator_3;
    Column<const Real> numerator_1, numerator_2, numerator_3;

    DirectionRows(const TransportWorkArrays& w, int j, int jw)
        : length_squared(row(w.VERTICAL_LENGTH_SQUARED, j, jw)),
          weight_1(row(w.VERTICAL_INTERPOLATION_WEIGHT_1, j, jw)),
          weight_2(row(w.VERTICAL_INTERPOLATION_WEIGHT_2, j, jw)),
          denominator_1(row(w.VERTICAL_CURVATURE_DENOMINATOR_1, j, jw)),
          denominator_2(row(w.VERTICAL_CURVATURE_DENOMINATOR_2, j, jw)),
          denominator_3(row(w.VERTICAL_CURVATURE_DENOMINATOR_3, j, jw)),
          numerator_1(row(w.VERTICAL_CURVATURE_NUMERATOR_1, j, jw)),
          numerator_2(row(w.VERTICAL_CURVATURE_NUMERATOR_2, j, jw)),
          numerator_3(row(w.VERTICAL_CURVATURE_NUMERATOR_3, j, jw)) {}

    static Column<const Real> row(const Array3<Real>& a, int j, int jw) {
        return Column<const Real>(&a(1, j, jw), a.extent(1), a.name());
    }
    VerticalRow at(int k, Real centre_distance) const {
        return {centre_distance,  length_squared[k], weight_1[k],    weight_2[k],    denominator_1[k],
                denominator_2[k], denominator_3[k],  numerator_1[k], numerator_2[k], numerator_3[k]};
    }
};

// The limiter's view of the upwind cell: ratio of its centre distances and
// the weights of its second difference.
struct Limiter {
    Real r, inverse_r, k1, k2, k3;
};

inline bool same_bits(Real a, Real b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// The ratios of the current waterbody's layers below the surface cell that
// the vertical limiter takes: q(K) / q(K+1), its inverse, and the inverse of
// ULTIMATE_VERTICAL_RATIO.
void Transport::vertical_limiter_ratios(const ModelState& s) {
    const int jw = s.run.IWATERBODY, kt = s.run.KT, nl = s.dims.NLAYERS;
    const auto& q_centre = s.wb.LAYER_CENTRE_DISTANCE;
    const Column<const Real> ratio_1(&w_.ULTIMATE_VERTICAL_RATIO(1, jw), nl, "ULTIMATE_VERTICAL_RATIO");
    const Column<Real> ratio_below(&vertical_ratios_(1, 1), nl, "vertical_ratios");
    const Column<Real> inverse_ratio_below(&vertical_ratios_(1, 2), nl, "vertical_ratios");
    const Column<Real> inverse_ratio_1(&vertical_ratios_(1, 3), nl, "vertical_ratios");
    for (int k = kt + 1; k <= nl - 2; ++k) {
        ratio_below[k] = q_centre(k, jw) / q_centre(k + 1, jw);
        inverse_ratio_below[k] = 1.0 / ratio_below[k];
        inverse_ratio_1[k] = 1.0 / ratio_1[k];
    }
}

// The arrays keep the rows next to the surface of the last segments that
// used them, in the order those segments came.
void Transport::keep_surface_rows(ModelState& s, int last_surface_1, int last_surface_2, int last_below_1) {
    TransportWorkArrays& w = w_;
    const int jw = s.run.IWATERBODY;
    const int kt = s.run.KT;
    const int nl = s.dims.NLAYERS;
    const auto& h = s.wb.LAYER_THICKNESS;
    const auto surface_of = [&](int i) { return s.seg.SURFACE_LAYER_THICKNESS(i); };
    const auto store_surface_1 = [&] {
        const Real S = surface_of(last_surface_1);
        store_row(w, kt, 1, jw, surface_row_direction_1(S, S, h(kt + 1, jw)));
    };
    const auto store_surface_2 = [&] {
        const Real h3 = kt + 2 <= nl ? h(kt + 2, jw) : h(kt + 1, jw);
        store_row(w, kt, 2, jw, surface_row_direction_2(surface_of(last_surface_2), h(kt + 1, jw), h3));
    };
    if (last_surface_1 != 0 && last_surface_1 < last_surface_2) store_surface_1();
    if (last_surface_2 != 0) store_surface_2();
    if (last_surface_1 != 0 && last_surface_1 > last_surface_2) store_surface_1();
    if (last_below_1 != 0)
        store_row(w, kt + 1, 1, jw, surface_row_direction_1(surface_of(last_below_1), h(kt + 1, jw), h(kt + 2, jw)));
}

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
    const auto& kb = s.seg.BOTTOM_LAYER;
    const auto& h = s.wb.LAYER_THICKNESS;
    const auto& q_centre = s.wb.LAYER_CENTRE_DISTANCE;
    auto& F = w.VERTICAL_TRANSPORT_FLUX;

    // The columns of this call: the whole branch, or one block of a blocked pass.
    const int first = std::max(iu, block_first_), last = std::min(id, block_last_);
    if (upwind) {
        for (run.ISEGMENT = first; run.ISEGMENT <= last; ++run.ISEGMENT) {
            const int i = run.ISEGMENT;
            const Column<const Real> W = column(s.cell.VERTICAL_VELOCITY, i);
            const Column<const Real> Ci = column(C, i);
            const Column<Real> Fi = column(F, i);
            for (int k = kt; k <= kb(i) - 1; ++k) {
                const Real wv = W[k];
                Fi[k] = -wv * (wv >= 0.0 ? Ci[k] : Ci[k + 1]);
            }
        }
        return;
    }

    // The centre distance of the interface below the surface interface, as
    // the coefficient arrays hold it: the direction-1 row of that interface
    // rewrites it, and the direction-2 row reads it as it stands.
    // What the segment sweep carries from segment to segment lives in
    // vertical_sweep_, so that a blocked pass carries it from block to block;
    // it is set up by the call that starts at the branch's first segment.
    VerticalSweep& sweep = vertical_sweep_;
    const bool temperature = temperature_pass(s);
    PassRecord& record = vertical_record_[static_cast<std::size_t>(iu)];
    if (first == iu) {
        sweep.centre_distance_below = w.VERTICAL_CENTRE_DISTANCE(kt + 1, jw);
        sweep.reuse = !temperature && record_matches(record, s) &&
                      (!record.read_centre_distance ||
                       same_bits(record.centre_distance_below_surface, sweep.centre_distance_below));
        sweep.centre_distance_at_start = sweep.centre_distance_below;
        sweep.read_start_value = false;
        sweep.rewritten = false;
        sweep.last_surface_1 = sweep.last_surface_2 = sweep.last_below_1 = 0;
    }
    Real& centre_distance_below = sweep.centre_distance_below;
    const bool reuse = sweep.reuse;
    // Only a temperature pass with constituent passes to follow keeps them.
    const bool keep = temperature && s.run.CONSTITUENT_COMPUTATION_ON;
    const Real centre_distance_at_start = sweep.centre_distance_at_start;
    bool& read_start_value = sweep.read_start_value;  // an interface read it before it was rewritten
    bool& rewritten = sweep.rewritten;

    const DirectionRows rows_1(w, 1, jw), rows_2(w, 2, jw);
    const Column<const Real> cdist_row(&w.VERTICAL_CENTRE_DISTANCE(1, jw), nl, "VERTICAL_CENTRE_DISTANCE");
    const Column<const Real> ratio_1(&w.ULTIMATE_VERTICAL_RATIO(1, jw), nl, "ULTIMATE_VERTICAL_RATIO");
    const Column<const Real> limiter_1(&w.ULTIMATE_VERTICAL_COEFFICIENT_1(1, jw), nl, "ULTIMATE_VERTICAL_COEFFICIENT_1");
    const Column<const Real> limiter_2(&w.ULTIMATE_VERTICAL_COEFFICIENT_2(1, jw), nl, "ULTIMATE_VERTICAL_COEFFICIENT_2");
    const Column<const Real> limiter_3(&w.ULTIMATE_VERTICAL_COEFFICIENT_3(1, jw), nl, "ULTIMATE_VERTICAL_COEFFICIENT_3");
    const Column<Real> ratio_below(&vertical_ratios_(1, 1), nl, "vertical_ratios");
    const Column<Real> inverse_ratio_below(&vertical_ratios_(1, 2), nl, "vertical_ratios");
    const Column<Real> inverse_ratio_1(&vertical_ratios_(1, 3), nl, "vertical_ratios");
    if (ultimate) vertical_limiter_ratios(s);

    // The last segments whose interfaces used the rows next to the surface,
    // whose rows the arrays keep after the call: (KT, 1), (KT, 2), (KT+1, 1).
    int& last_surface_1 = sweep.last_surface_1;
    int& last_surface_2 = sweep.last_surface_2;
    int& last_below_1 = sweep.last_below_1;

    for (run.ISEGMENT = first; run.ISEGMENT <= last; ++run.ISEGMENT) {
        const int i = run.ISEGMENT;
        const int kb_i = kb(i);
        if (kb_i - 1 < kt) continue;
        const Column<const Real> W = column(s.cell.VERTICAL_VELOCITY, i);
        const Column<const Real> Ci = column(C, i);
        const Column<Real> Fi = column(F, i);
        const Column<Real> AD1 = column(w.VERTICAL_ADVECTION_WEIGHT_1, i);
        const Column<Real> AD2 = column(w.VERTICAL_ADVECTION_WEIGHT_2, i);
        const Column<Real> AD3 = column(w.VERTICAL_ADVECTION_WEIGHT_3, i);
        const Column<Real> courant = column(vertical_courant_, i);
        const Column<const Real> Dz = column(s.cell.VERTICAL_DIFFUSIVITY_LIMITED, i);
        const Real surface = s.seg.SURFACE_LAYER_THICKNESS(i);

        if (W[kt] >= 0.0)
            last_surface_1 = i;
        else
            last_surface_2 = i;
        if (kt + 1 <= kb_i - 1 && W[kt + 1] >= 0.0) last_below_1 = i;

        // The limiter's coefficients of the cell below the surface, from the
        // segment's own surface geometry.
        const auto below_surface = [&] {
            const Real r1 = s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i);
            const Real r2 = q_centre(kt + 1, jw);
            const Real hh = h(kt + 1, jw);
            const Real two_h2 = hh * hh + hh * hh;
            const Real r = r1 / r2;
            return Limiter{r, 1.0 / r, two_h2 / ((r1 + r2) * r2), -two_h2 / (r1 * r2), two_h2 / ((r1 + r2) * r1)};
        };
        const auto limiter = [&](int j, int k) {
            if (j == 1 && k == kt) return Limiter{1.0, 1.0, 1.0, -2.0, 1.0};
            if ((j == 1 && k == kt + 1) || (j == 2 && k == kt)) return below_surface();
            if (j == 1) return Limiter{ratio_1[k], inverse_ratio_1[k], limiter_1[k], limiter_2[k], limiter_3[k]};
            return Limiter{ratio_below[k], inverse_ratio_below[k], limiter_1[k + 1], limiter_2[k + 1],
                           limiter_3[k + 1]};
        };
        // ULTIMATE limiter with the grid ratios of the upwind cell; the
        // surface cell and the cell below it take theirs from the actual
        // surface-layer geometry of the segment.
        const auto limited = [&](int k, int j, Real wv, Real abs_c, Real c1, Real c2, Real c3, Real cq) {
            const Limiter l = limiter(j, k);
            Fi[k] = -wv * transport::ultimate_limited_value(j, l.r, l.inverse_r, l.k1, l.k2, l.k3, c1, c2, c3, cq,
                                                            abs_c);
        };

        const auto one = [&](int k) {
            const Real wv = W[k];
            const int j = wv >= 0.0 ? 1 : 2;
            Real c1, c2, c3;
            if (j == 1) {
                c2 = Ci[k];
                c1 = k == kt ? c2 : Ci[k - 1];
                c3 = Ci[k + 1];
            } else {
                c1 = Ci[k];
                c2 = Ci[k + 1];
                c3 = k == kb_i - 1 ? c2 : Ci[k + 2];
            }

            Real ad1, ad2, ad3, abs_c = 0.0;
            {
                // The row of this interface and direction: next to the
                // surface rebuilt from the segment's own surface cell.
                VerticalRow row;
                if (k == kt && j == 1) {
                    row = surface_row_direction_1(surface, surface, h(kt + 1, jw));
                } else if (k == kt) {
                    // In a two-layer segment the layer two below the surface
                    // lies under the bed and its value is not used; its
                    // thickness only completes the row.
                    const Real h3 = kt + 2 <= nl ? h(kt + 2, jw) : h(kt + 1, jw);
                    row = surface_row_direction_2(surface, h(kt + 1, jw), h3);
                } else if (k == kt + 1 && j == 1) {
                    row = surface_row_direction_1(surface, h(kt + 1, jw), h(kt + 2, jw));
                    centre_distance_below = row.centre_distance;
                    rewritten = true;
                } else if (k == kt + 1) {
                    if (!rewritten) read_start_value = true;
                    row = rows_2.at(k, centre_distance_below);
                } else {
                    row = (j == 1 ? rows_1 : rows_2).at(k, cdist_row[k]);
                }
                const Real cdist = row.centre_distance;
                const Real c = wv * dlt / cdist;  // Courant number
                const Real a = 2.0 * (dlt * Dz[k] / (cdist * cdist) - (1.0 - c * c) / 6.0) * row.length_squared;
                const transport::StencilWeights ad = transport::quickest_advective_weights(
                    a, c, j, row.numerator_1, row.numerator_2, row.numerator_3, row.denominator_1,
                    row.denominator_2, row.denominator_3, row.weight_1, row.weight_2);
                ad1 = ad.w1;
                ad2 = ad.w2;
                ad3 = ad.w3;
                if (ultimate) abs_c = std::abs(c);
                if (keep) {
                    AD1[k] = ad1;
                    AD2[k] = ad2;
                    AD3[k] = ad3;
                    if (ultimate) courant[k] = abs_c;
                }
            }

            const Real cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
            if (!ultimate) {
                Fi[k] = -wv * cq;
                return;
            }
            limited(k, j, wv, abs_c, c1, c2, c3, cq);
        };

        int k = kt;
        if (!reuse) {
            // The interfaces next to the surface one by one, then two at a
            // time with the waterbody's rows.
            for (; k <= std::min(kt + 1, kb_i - 1); ++k) one(k);
            const DirectionRows* rows[2] = {&rows_1, &rows_2};
            for (; k + 1 <= kb_i - 1; k += 2) {
                using namespace transport;
                const Pair wv = load(W, k);
                const int j0 = lower(wv) >= 0.0 ? 1 : 2, j1 = upper(wv) >= 0.0 ? 1 : 2;
                const DirectionRows &r0 = *rows[j0 - 1], &r1 = *rows[j1 - 1];
                const auto values = [&](int kk, int j, Real& c1, Real& c2, Real& c3) {
                    if (j == 1) {
                        c2 = Ci[kk];
                        c1 = Ci[kk - 1];
                        c3 = Ci[kk + 1];
                    } else {
                        c1 = Ci[kk];
                        c2 = Ci[kk + 1];
                        c3 = kk == kb_i - 1 ? c2 : Ci[kk + 2];
                    }
                };
                Real a1, a2, a3, b1, b2, b3;
                values(k, j0, a1, a2, a3);
                values(k + 1, j1, b1, b2, b3);
                const Pair c1 = pair(a1, b1), c2 = pair(a2, b2), c3 = pair(a3, b3);
                const Pair vdlt = broadcast(dlt);
                const Pair cdist = load(cdist_row, k);
                const Pair c = wv * vdlt / cdist;  // Courant number
                const Pair a = broadcast(2.0) *
                               (vdlt * load(Dz, k) / (cdist * cdist) - (broadcast(1.0) - c * c) / broadcast(6.0)) *
                               pair(r0.length_squared[k], r1.length_squared[k + 1]);
                const Pair half = broadcast(0.5);
                const Pair w1 = pair(r0.weight_1[k], r1.weight_1[k + 1]);
                const Pair s1 = (a - c * pair(r0.numerator_1[k], r1.numerator_1[k + 1]) * half) /
                                pair(r0.denominator_1[k], r1.denominator_1[k + 1]);
                const Pair ad2 = (a - c * pair(r0.numerator_2[k], r1.numerator_2[k + 1]) * half) /
                                     pair(r0.denominator_2[k], r1.denominator_2[k + 1]) +
                                 pair(r0.weight_2[k], r1.weight_2[k + 1]);
                const Pair s3 = (a - c * pair(r0.numerator_3[k], r1.numerator_3[k + 1]) * half) /
                                pair(r0.denominator_3[k], r1.denominator_3[k + 1]);
                const Pair direction_1 = mask(j0 == 1, j1 == 1);
                const Pair ad1 = select(direction_1, s1, s1 + w1);
                const Pair ad3 = select(direction_1, s3 + w1, s3);
                if (keep) {
                    store(AD1, k, ad1);
                    store(AD2, k, ad2);
                    store(AD3, k, ad3);
                }
                const Pair cq = ad1 * c1 + ad2 * c2 + ad3 * c3;
                if (!ultimate) {
                    store(Fi, k, negate(wv) * cq);
                    continue;
                }
                const Pair abs_c = absolute(c);
                if (keep) store(courant, k, abs_c);
                // ULTIMATE limiter with the grid ratios of the upwind cell.
                const Limiter l0 = limiter(j0, k), l1 = limiter(j1, k + 1);
                const Pair cf = ultimate_limited_values(direction_1, pair(l0.r, l1.r), pair(l0.inverse_r, l1.inverse_r),
                                                        pair(l0.k1, l1.k1), pair(l0.k2, l1.k2), pair(l0.k3, l1.k3),
                                                        c1, c2, c3, cq, abs_c);
                store(Fi, k, negate(wv) * cf);
            }
        }
        if (!reuse) {
            for (; k <= kb_i - 1; ++k) one(k);
            continue;
        }
        // A constituent: the temperature pass's weights; limited two
        // interfaces at a time, as the scalar loop below does each.
        const auto values = [&](int kk, bool direction_1, Real& c1, Real& c2, Real& c3) {
            if (direction_1) {
                c2 = Ci[kk];
                c1 = kk == kt ? c2 : Ci[kk - 1];
                c3 = Ci[kk + 1];
            } else {
                c1 = Ci[kk];
                c2 = Ci[kk + 1];
                c3 = kk == kb_i - 1 ? c2 : Ci[kk + 2];
            }
        };
        if (ultimate)
            for (; k + 1 <= kb_i - 1; k += 2) {
                using namespace transport;
                const Pair wv = load(W, k);
                const bool d0 = lower(wv) >= 0.0, d1 = upper(wv) >= 0.0;
                Real a1, a2, a3, b1, b2, b3;
                values(k, d0, a1, a2, a3);
                values(k + 1, d1, b1, b2, b3);
                const Pair c1 = pair(a1, b1), c2 = pair(a2, b2), c3 = pair(a3, b3);
                const Pair cq = load(AD1, k) * c1 + load(AD2, k) * c2 + load(AD3, k) * c3;
                const Limiter l0 = limiter(d0 ? 1 : 2, k), l1 = limiter(d1 ? 1 : 2, k + 1);
                const Pair cf = ultimate_limited_values(mask(d0, d1), pair(l0.r, l1.r), pair(l0.inverse_r, l1.inverse_r),
                                                        pair(l0.k1, l1.k1), pair(l0.k2, l1.k2), pair(l0.k3, l1.k3),
                                                        c1, c2, c3, cq, load(courant, k));
                store(Fi, k, negate(wv) * cf);
            }
        for (; k <= kb_i - 1; ++k) {
            const Real wv = W[k];
            Real c1, c2, c3;
            int j;
            if (wv >= 0.0) {
                j = 1;
                c2 = Ci[k];
                c1 = k == kt ? c2 : Ci[k - 1];
                c3 = Ci[k + 1];
            } else {
                j = 2;
                c1 = Ci[k];
                c2 = Ci[k + 1];
                c3 = k == kb_i - 1 ? c2 : Ci[k + 2];
            }
            const Real cq = AD1[k] * c1 + AD2[k] * c2 + AD3[k] * c3;
            if (!ultimate)
                Fi[k] = -wv * cq;
            else
                limited(k, j, wv, courant[k], c1, c2, c3, cq);
        }
    }

    if (last < id) return;  // a block of a blocked pass: the sweep goes on

    keep_surface_rows(s, last_surface_1, last_surface_2, last_below_1);

    if (keep) {
        record.valid = true;
        record.downstream = id;
        record.surface = kt;
        record.waterbody = jw;
        record.dlt = dlt;
        record.ultimate = ultimate;
        record.read_centre_distance = read_start_value;
        record.centre_distance_below_surface = centre_distance_at_start;
    } else if (!reuse) {
        record.valid = false;  // the kept weights are this pass's now
    }
}

}  // namespace hs
