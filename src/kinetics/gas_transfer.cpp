// Surface gas transfer velocity of a segment, and the dissolved oxygen of
// spillway and gate releases.
#include <algorithm>
#include <cmath>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"

namespace hs {

namespace {

constexpr Real FEET_PER_METRE = 3.2808;

// The river coefficient K2 (1/day) of equation eq from depth h (ft), velocity
// u (ft/s), discharge magnitude qa (m^3/s), signed discharge q, slope sl,
// surface width b (m) and the user coefficients.
Real river_k2(Integer eq, Real h, Real u, Real qa, Real q, Real sl, Real b, const Real c[4]) {
    const Real um = u / FEET_PER_METRE;
    const Real hm = h / FEET_PER_METRE;
    if (eq == 0) eq = h <= 2.0 ? 4 : (u <= 1.8 ? 1 : 2);
    switch (eq) {
    case 1: return 12.96 * std::sqrt(u) / elementary::pow(h, 1.5);
    case 2: return 11.57 * elementary::pow(u, 0.969) / elementary::pow(h, 1.673);
    case 3: return (35.5 * qa < 10.0 ? 1.8 : 0.88) * (5280.0 * sl) * u;
    case 4: return 21.64 * elementary::pow(u, 0.67) / elementary::pow(h, 1.85);
    case 5: return 24.88 * (1.0 + std::sqrt(0.176 * u / std::sqrt(h))) * elementary::pow(32.2 * h * sl, 0.25);
    case 6: return 7.6 * u / elementary::pow(h, 1.33);
    case 7:
        if (q == 0.0) return 0.0;
        if (qa < 0.556) return 517.0 * elementary::pow(um * sl, 0.524) * elementary::pow(qa, -0.242);
        return 596.0 * elementary::pow(um * sl, 0.528) * elementary::pow(qa, -0.136);
    case 8:
        if (qa < 0.556) return 88.0 * elementary::pow(um * sl, 0.313) * elementary::pow(hm, -0.353);
        return 142.0 * elementary::pow(um * sl, 0.333) * elementary::pow(hm, -0.66) * elementary::pow(b, -0.243);
    case 9: return c[0] * elementary::pow(um, c[1]) * elementary::pow(hm, c[2]) * elementary::pow(sl, c[3]);
    case 10: return 4.99 * (1.0 + 9.0 * elementary::pow(0.176 * u / std::sqrt(h), 0.25)) * elementary::pow(32.2 * h * sl, 0.25);
    default: return 0.0;
    }
}

// The lake transfer velocity KL (m/day) of equation eq at wind w (m/s).
Real lake_kl(Integer eq, Real w, const Real c[4]) {
    switch (eq) {
    case 1: return 0.864 * w;
    case 2: return w <= 3.5 ? 0.2 * w : 0.057 * w * w;
    case 3: return 0.728 * std::sqrt(w) - 0.317 * w + 0.0372 * w * w;
    case 4: return 0.0986 * elementary::pow(w, 1.64);
    case 5: {
        const Real wc = std::min(w, 11.0);
        return 0.000176256 / ((200.0 - 60.0 * std::sqrt(wc)) * 0.000001);
    }
    case 6: return 0.05 * w * w + 0.5;
    case 7: return w <= 5.5 ? 0.362 * std::sqrt(w) : 0.0277 * w * w;
    case 8: return 0.128 * w * w + 0.64;
    case 9: return w <= 4.1 ? 0.156 * elementary::pow(w, 0.63) : 0.0269 * elementary::pow(w, 1.9);
    case 10: return 0.0276 * w * w;
    case 11: return 0.0432 * w * w;
    case 12: return 0.319 * w;
    case 13: return w <= 1.6 ? 0.398 : 0.155 * w * w;
    case 14: return c[0] + c[1] * elementary::pow(w, c[2]);
    default: return 0.0;
    }
}

}  // namespace

void GAS_TRANSFER(ModelState& s) { GAS_TRANSFER(s, s.run.ISEGMENT); }

void GAS_TRANSFER(ModelState& s, const Integer i) {
    const RunScalars& r = s.run;
    const Integer jw = r.IWATERBODY;
    const Integer kt = r.KT;
    const auto& ws = s.wbset;
    const Keyword& type = ws.REAERATION_TYPE(jw);
    const Integer eq = ws.REAERATION_EQUATION(jw);
    const Real c[4] = {ws.REAERATION_USER_COEFFICIENT_1(jw), ws.REAERATION_USER_COEFFICIENT_2(jw),
                       ws.REAERATION_USER_COEFFICIENT_3(jw), ws.REAERATION_USER_COEFFICIENT_4(jw)};

    Real kl = 0.0;  // m/day
    if (type == "    LAKE") {
        kl = lake_kl(eq, s.seg.WIND_SPEED_10M(i), c);
    } else if (type == "   RIVER" || type == " ESTUARY") {
        // Flow area of the downstream face, depth and velocity in feet.
        Real area = s.seg.BHRKT1(i);
        for (Integer k = kt + 1; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) area += s.cell.BHR(k, i);
        Real width = 0.0;
        const Integer ks = s.seg.SURFACE_LAYER_OF_SEGMENT(i);
        if (ks >= 1 && ks <= s.dims.NLAYERS) width = s.cell.CELL_WIDTH_RIGHT_FACE(ks, i);
        if (width <= 0.0) width = s.seg.SURFACE_LAYER_WIDTH(i);
        const Real h = width > 0.0 ? area / width * FEET_PER_METRE : 0.0;
        const Real qa = std::fabs(s.seg.Q(i));
        const Real u = area > 0.0 ? qa / area * FEET_PER_METRE : 0.0;
        const Real sl = s.branch.BRANCH_SLOPE(r.IBRANCH);
        const Real hm = h / FEET_PER_METRE;
        if (h > 0.0) {
            if (type == "   RIVER") {
                kl = river_k2(eq, h, u, qa, s.seg.Q(i), sl, s.seg.SURFACE_LAYER_WIDTH(i), c) * hm;
            } else if (eq == 0) {
                // The river's automatic choice gives a rate per day: times the
                // depth it is a transfer velocity.
                kl = river_k2(0, h, u, qa, s.seg.Q(i), sl, s.seg.SURFACE_LAYER_WIDTH(i), c) * hm;
            } else if (eq == 1) {
                const Real w = s.seg.WIND_SPEED_10M(i);
                const Real um = u / FEET_PER_METRE;
                kl = 3.93 * std::sqrt(um) / std::sqrt(hm) + 0.728 * std::sqrt(w) - 0.317 * w + 0.0372 * w * w;
            }
        }
    }
    // A formula driven outside its range (a zero velocity raised to a
    // negative power) gives no transfer beyond the floor.
    if (!std::isfinite(kl) || kl <= 0.6) kl = 0.6;
    s.seg.REAERATION_RATE(i) = kl * elementary::pow(1.024, s.cell.T2(kt, i) - 20.0) / 86400.0;
}

void TOTAL_DISSOLVED_GAS(ModelState& s, Integer kind, Integer index, Real t, Real& cr) {
    const auto& st = s.struc;
    const Real cs = s.run.BAROMETRIC_PRESSURE_RATIO * elementary::exp(7.7117 - 1.31403 * elementary::log(t + 45.93));
    const bool spillway = kind == 0;
    const Integer eq = spillway ? st.SPILLWAY_GAS_EQUATION(index) : st.GATE_GAS_EQUATION(index);
    const Real c1 = spillway ? st.SPILLWAY_GAS_COEFFICIENT_1(index) : st.GATE_GAS_COEFFICIENT_1(index);
    const Real c2 = spillway ? st.SPILLWAY_GAS_COEFFICIENT_2(index) : st.GATE_GAS_COEFFICIENT_2(index);
    const Real c3 = spillway ? st.SPILLWAY_GAS_COEFFICIENT_3(index) : st.GATE_GAS_COEFFICIENT_3(index);
    const Real q = spillway ? st.SPILLWAY_DISCHARGE(index) : st.GATE_DISCHARGE(index);
    constexpr Real KCFS_PER_M3S = 0.035313;  // thousands of ft^3/s per m^3/s
    if (eq == 1 || eq == 2) {
        // Total dissolved gas in percent of saturation, capped at 145.
        Real p = eq == 1 ? c1 * KCFS_PER_M3S * q + c2 : c1 + c2 * elementary::exp(c3 * KCFS_PER_M3S * q);
        if (p > 145.0) p = 145.0;
        cr = p < 100.0 ? cs : cs * p / 100.0;
    } else {
        // Deficit ratio: the release moves towards saturation.
        const Real ratio = 1.0 + 0.38 * c1 * c2 * c3 * (1.0 - 0.11 * c3) * (1.0 + 0.046 * t);
        if (ratio != 0.0) cr = cs - (cs - cr) / ratio;
    }
}

}  // namespace hs
