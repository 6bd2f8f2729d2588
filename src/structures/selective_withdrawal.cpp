#include "structures/selective_withdrawal.hpp"

#include <algorithm>
#include <cmath>

namespace hs {

namespace {

// What differs between an outlet in a branch's downstream face and a
// withdrawal at a segment centre.
struct Outflow {
    Integer segment;      // i
    Integer branch;       // branch of the segment (slope)
    Real flow;            // m^3/s
    Real elevation;       // m, centreline
    Integer top_limit, bottom_limit;
    bool point_sink;
    Real width;           // m, of a line sink
    bool outlet;          // outlet structure (face of the segment) or withdrawal (centre)
};

struct Zone {
    Integer top, bottom;
    Real weight_sum;   // W, the sum of the layer weights
    Integer fallback;  // layer that takes the whole flow when W is 0
    Real share(const ModelState& s, Integer k) const {
        if (weight_sum > 0.0) return s.rel.WITHDRAWAL_LAYER_WEIGHT(k) / weight_sum;
        return k == fallback ? 1.0 : 0.0;
    }
};

// Weights WITHDRAWAL_LAYER_WEIGHT(kt..kb) and the zone for one outflow.
Zone withdrawal_zone(ModelState& s, const Outflow& o) {
    const Integer KT = s.run.KT;
    const Integer i = o.segment;
    const Integer KB = s.seg.BOTTOM_LAYER(i);
    const auto& EL = s.cell.LAYER_TOP_ELEVATION;
    const auto& rho = s.cell.WATER_DENSITY;
    const Real f = o.outlet ? s.branch.BRANCH_SLOPE_SINE(o.branch) * s.seg.SEGMENT_LENGTH(i) * 0.5 : 0.0;
    auto T = [&](Integer k) { return EL(k, i) - f; };
    const Real E = o.outlet ? EL(KT, i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(o.branch) - f : EL(KT, i);
    const Real Q = o.flow;
    const Real e0 = o.elevation;

    s.rel.WITHDRAWAL_LAYER_WEIGHT.fill(0.0);
    Real du = 0.0, dl = 0.0;

    // Layer of the outlet.
    Integer k0 = KB;
    for (Integer k = KT; k <= KB; ++k) {
        if (T(k) < e0) {
            k0 = k - 1;
            break;
        }
    }
    k0 = std::min(std::max(k0, KT), KB);

    // Limits of the zone.
    Integer kt = std::min(std::max(o.top_limit, KT), k0);
    Integer kb = std::min(o.bottom_limit, KB);
    if (kb <= KT && kb != KB) kb = KT + 1;
    kb = std::min(kb, KB);

    // Outlet elevation.
    Real e = e0;
    const Real bottom = o.outlet ? EL(KB + 1, i + 1) - f : EL(KB + 1, i);
    if (e0 <= bottom) {
        k0 = KB;
        e = T(KB);
    }
    if (T(KT) < e0) e = E;
    if (o.bottom_limit < k0) {
        k0 = KT;
        e = E;
    }

    // Outlets near the top or bottom of the zone draw a taller zone.
    Real c = 1.0;
    if (o.outlet) {
        const Real Eb = T(kb);
        if (E - Eb != 0.0) {
            const Real r = (e - Eb) / (E - Eb);
            if (r < 0.1 || r > 0.9) c = 2.0;
        }
    } else if (kb != KT) {
        const Real r = (e - EL(kb, i)) / (EL(KT, i) - EL(kb, i));
        if (r < 0.1 || r > 0.9) c = 2.0;
    }

    // Zone heights grow as (c Q / N)^(1/3) for a point sink; the magnitude of
    // the flow sets them, so that a negative flow is spread like its opposite.
    const Real q = std::fabs(Q);
    auto zone_height = [&](Real h, Integer k) {
        Real N = std::sqrt(std::fabs(rho(k, i) - rho(k0, i)) / (h * rho(k0, i) + 1e-20) * 9.81);
        N = std::max(N, 1e-20);
        if (o.point_sink) return std::pow(c * q / N, 0.333333);
        return std::sqrt(2.0 * c * q / (N * o.width));
    };

    // Upwards from the outlet.
    for (Integer k = k0 - 1; k >= kt; --k) {
        const Real h = T(k) - e;
        du = zone_height(h, k);
        if (h >= du) {
            kt = k;
            break;
        }
    }
    Real drt;
    if (e + du < E) drt = std::fabs(rho(k0, i) - rho(kt, i));
    else if (E == e) drt = 1e-20;
    else drt = std::fabs(rho(k0, i) - rho(KT, i)) * du / (E - e);
    drt = std::max(drt, 1e-20);

    // Downwards from the outlet.
    for (Integer k = k0 + 1; k <= kb; ++k) {
        const Real h = e - T(k);
        dl = zone_height(h, k);
        if (h >= dl) {
            kb = k;
            break;
        }
    }
    Real drb;
    if (e - dl > EL(kb + 1, i)) drb = std::fabs(rho(k0, i) - rho(kb, i));
    else drb = std::fabs(rho(k0, i) - rho(kb, i)) * dl / (e - T(kb + 1));
    drb = std::max(drb, 1e-20);

    const Real drmax = o.outlet ? std::max({drb, 1e-10, drt}) : std::max(drt, drb);

    // Weights: a layer draws by its face area and by how close its density is
    // to the outlet's; a layer at or beyond the zone's density edge draws none.
    Real W = 0.0;
    for (Integer k = kt; k <= kb; ++k) {
        const Real A = k == KT ? s.seg.BHRKT1_OLD(i) : s.cell.BHR(k, i);
        const Real x = (rho(k, i) - rho(k0, i)) / drmax;
        const Real w = std::max(0.0, 1.0 - x * x) * A;
        s.rel.WITHDRAWAL_LAYER_WEIGHT(k) = w;
        W += w;
    }
    // When no layer of the zone can draw, the whole flow leaves from the
    // outlet's layer (or the zone's first layer when that lies outside).
    return {kt, kb, W, (k0 >= kt && k0 <= kb) ? k0 : kt};
}

}  // namespace

void OUTLET_LAYER_FLOWS(ModelState& s, Integer js) {
    const Integer b = s.run.IBRANCH;
    const Integer i = s.run.IDOWNSTREAM_SEGMENT;
    const Outflow o{i,
                    b,
                    s.rel.QSTR(js, b),
                    s.rel.STRUCTURE_ELEVATION(js, b),
                    s.rel.STRUCTURE_TOP_LAYER_LIMIT(js, b),
                    s.rel.STRUCTURE_BOTTOM_LAYER_LIMIT(js, b),
                    static_cast<bool>(s.rel.STRUCTURE_POINT_SINK(js, b)),
                    s.rel.STRUCTURE_WIDTH(js, b),
                    true};
    s.rel.STRUCTURE_LAYER_FLOW.fill(0.0);
    const Zone z = withdrawal_zone(s, o);
    for (Integer k = z.top; k <= z.bottom; ++k) {
        const Real q = z.share(s, k) * o.flow;
        s.rel.STRUCTURE_LAYER_FLOW(k) = q;
        s.branch.QOUT(k, b) += q;
    }
    // The last outlet slot of the arrays closes the face's layers without
    // outflow.
    if (js == s.dims.NOUTLETS_MAX)
        for (Integer k = 1; k <= s.dims.NLAYERS; ++k)
            if (s.branch.QOUT(k, b) == 0.0) s.cell.U(k, i) = 0.0;
}

void WITHDRAWAL_LAYER_FLOWS(ModelState& s, Integer jw) {
    const Integer i = s.run.ISEGMENT;
    const Outflow o{i,
                    s.run.IBRANCH,
                    s.rel.QWD(jw),
                    s.rel.WITHDRAWAL_ELEVATION(jw),
                    s.rel.WITHDRAWAL_TOP_LAYER_LIMIT(jw),
                    s.rel.WITHDRAWAL_BOTTOM_LAYER_LIMIT(jw),
                    true,
                    0.0,
                    false};
    for (Integer k = 1; k <= s.dims.NLAYERS; ++k) s.rel.QSW(k, jw) = 0.0;
    const Zone z = withdrawal_zone(s, o);
    for (Integer k = z.top; k <= z.bottom; ++k) s.rel.QSW(k, jw) += z.share(s, k) * o.flow;
    s.rel.WITHDRAWAL_ZONE_TOP_LAYER(jw) = z.top;
    s.rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(jw) = z.bottom;
}

}  // namespace hs
