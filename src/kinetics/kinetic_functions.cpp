// The pure functions of the kinetics: oxygen saturation, temperature rate
// curves, barometric pressure and the carbonate equilibrium.
#include <algorithm>
#include <cmath>

#include "core/elementary.hpp"
#include "kinetics/kinetics.hpp"

namespace hs {

Real SATO(Real t, Real s, Real p, bool salt) {
    // Fresh-water saturation at sea level, scaled by the pressure ratio.
    Real cs = p * elementary::exp(7.7117 - 1.31403 * elementary::log(t + 45.93));
    if (salt) {
        const Real ta = t + 273.15;
        cs = elementary::exp(elementary::log(cs) - s * (0.017674 - 10.754 / ta + 2140.7 / (ta * ta)));
    }
    return cs;
}

void SATO_OF_COLUMN(const Real* t, const Real* s, Real p, bool salt, Integer n, Real* out) {
    // The steps of SATO, each over the column, the logarithms and
    // exponentials in batches.
    for (Integer j = 0; j < n; ++j) out[j] = t[j] + 45.93;
    elementary::log_batch(out, out, n);
    for (Integer j = 0; j < n; ++j) out[j] = 7.7117 - 1.31403 * out[j];
    elementary::exp_batch(out, out, n);
    for (Integer j = 0; j < n; ++j) out[j] = p * out[j];
    if (!salt) return;
    elementary::log_batch(out, out, n);
    for (Integer j = 0; j < n; ++j) {
        const Real ta = t[j] + 273.15;
        out[j] = out[j] - s[j] * (0.017674 - 10.754 / ta + 2140.7 / (ta * ta));
    }
    elementary::exp_batch(out, out, n);
}

Real FR(Real t, Real t1, Real t2, Real k1, Real k2) {
    return k1 * elementary::exp(elementary::log(k2 * (1.0 - k1) / (k1 * (1.0 - k2))) * (t - t1) / (t2 - t1));
}

Real FF(Real t, Real t3, Real t4, Real k3, Real k4) {
    return k4 * elementary::exp(elementary::log(k3 * (1.0 - k4) / (k4 * (1.0 - k3))) * (t4 - t) / (t4 - t3));
}

Real rising_multiplier(Real t, Real t1, Real t2, Real k1, Real k2) {
    const Real r = FR(t, t1, t2, k1, k2);
    return r / (1.0 + r - k1);
}

Real falling_multiplier(Real t, Real t3, Real t4, Real k3, Real k4) {
    const Real f = FF(t, t3, t4, k3, k4);
    return f / (1.0 + f - k4);
}

Real pressure_ratio_at_elevation(Real e) { return elementary::pow(1.0 - e / 1000.0 / 44.3, 5.25); }

Real branch_pressure_ratio(const ModelState& s, Integer ib) {
    const Integer iu = s.branch.CUS(ib);
    const Integer id = s.branch.BRANCH_DOWNSTREAM_SEGMENT(ib);
    const Integer m = (iu + id) / 2;
    const Integer kt = s.run.KT;
    const Real e = s.cell.LAYER_TOP_ELEVATION(kt, m) - s.seg.Z(m) * s.branch.BRANCH_SLOPE_COSINE(ib);
    return pressure_ratio_at_elevation(e);
}

namespace {

// Cells of a column go through in blocks of this many, the powers of ten
// of a block in one batch.
constexpr Integer CARBONATE_BLOCK = 32;

void carbonate_constants_block(const Real* t, const Real* tds, bool salt, Integer n, CarbonateConstants* out) {
    // The six powers of ten of each cell, argument by argument, then in place.
    Real p[6 * CARBONATE_BLOCK], tk[CARBONATE_BLOCK]{}, log_tk[CARBONATE_BLOCK];
    for (Integer j = 0; j < n; ++j) tk[j] = t[j] + 273.15;
    elementary::log10_batch(tk, log_tk, n);
    for (Integer j = 0; j < n; ++j) {
        const Real d = tds[j];
        const Real s = salt ? 0.00147 + 0.019885 * d + 0.00038 * d * d : 0.000025 * d;
        const Real r = std::sqrt(s);
        p[j] = 0.0755 * s;                                                                          // g0
        p[n + j] = 0.004745694 - 0.5085 * r / (1.0 + 1.3124 * r) + 0.04160762 * s - 0.009284843 * s * s;  // g1
        p[2 * n + j] = 0.01205665 - 2.034 * r / (1.0 + 1.4765 * r) + 0.09715745 * s - 0.02067746 * s * s;  // g2
        p[3 * n + j] = 35.3944 - 5242.39 / tk[j] - 0.00835 * tk[j] - 11.8261 * log_tk[j];        // Kw
        p[4 * n + j] = 14.8435 - 3404.71 / tk[j] - 0.032786 * tk[j];                               // K1
        p[5 * n + j] = 6.498 - 2902.39 / tk[j] - 0.02379 * tk[j];                                  // K2
    }
    elementary::exp10_batch(p, p, 6 * n);
    for (Integer j = 0; j < n; ++j) {
        CarbonateConstants& c = out[j];
        const Real g0 = p[j], g1 = p[n + j], g2 = p[2 * n + j];
        c.g1 = g1;
        c.kw = p[3 * n + j] / g1;
        c.k1 = p[4 * n + j] * g0 / g1;
        c.k2 = p[5 * n + j] * g1 / g2;
    }
}

// Bicarbonate plus twice carbonate plus hydroxide minus hydrogen ion minus
// alkalinity, in eq/L, at log10 hydrogen-ion activity x.
Real balance(const CarbonateConstants& c, Real ct, Real alk, Real x) {
    const Real h = elementary::exp10(x);
    const Real hco3 = ct * c.k1 * h / (h * h + c.k1 * h + c.k1 * c.k2);
    return hco3 * (h + 2.0 * c.k2) / h + c.kw / h - h / c.g1 - alk;
}

}  // namespace

void carbonate_constants(const Real* t, const Real* tds, bool salt, Integer n, CarbonateConstants* out) {
    for (Integer j = 0; j < n; j += CARBONATE_BLOCK)
        carbonate_constants_block(t + j, tds + j, salt, std::min(CARBONATE_BLOCK, n - j), out + j);
}

Real carbonate_balance(Real x, Real tic, Real alkalinity, Real t, Real tds, bool salt) {
    CarbonateConstants c;
    carbonate_constants(&t, &tds, salt, 1, &c);
    return balance(c, tic / 12000.0, alkalinity / 50000.0, x);
}

namespace {

// The sign of the balance at x, decided from an approximation h of 10^x
// where that is safe and from the balance itself where it is not.
//
// h starts as 10^x and is carried along the search by multiplying with
// 10^inc instead of a power of ten at every point.  Over the at most 39
// changes of x in one search, h differs from 10^x by less than 2e-13 of
// itself (the rounding of the start, of the products and of the sums that
// make x).  The approximate balance is taken times D h (D = h^2 + K1 h +
// K1 K2, both positive), which keeps its sign and needs no division:
//   CT K1 (h + 2 K2) h + Kw D - (h / g1 + ALK) D h,
// each of its terms (at most the fourth power of h) within 1e-12 of its
// size of the same terms built from 10^x.  Where it lies further than
// 1e-10 of the sum of the terms' magnitudes from zero, the balance computed
// from 10^x has the same sign; only nearer to zero is it computed that
// way.  The search then takes exactly the steps it would take with a power
// of ten at every point.
struct ApproximateBalance {
    const CarbonateConstants& c;
    Real ct, alk, k1k2, g1_inverse, kw;
    ApproximateBalance(const CarbonateConstants& c_, Real ct_, Real alk_)
        : c(c_), ct(ct_), alk(alk_), k1k2(c_.k1 * c_.k2), g1_inverse(1.0 / c_.g1), kw(c_.kw) {}
    // The approximate balance at h, and the sum of its parts' magnitudes.
    struct Value {
        Real f, scale;
    };
    Value at(Real h) const {
        const Real d = h * h + c.k1 * h + k1k2;
        const Real carbonate_part = ct * c.k1 * (h + 2.0 * c.k2) * h;
        const Real hydroxide = kw * d;
        const Real dh = d * h;
        const Real hydrogen = h * g1_inverse * dh;
        const Real alkalinity = alk * dh;
        return {(carbonate_part + hydroxide) - (hydrogen + alkalinity),
                std::fabs(carbonate_part) + std::fabs(hydroxide) + std::fabs(hydrogen) + std::fabs(alkalinity)};
    }
    // +1 or -1 where the approximate balance at h alone decides the sign, 0
    // where it lies too near zero (or is not a number).
    int clear_sign(Real h) const {
        const auto [f, scale] = at(h);
        if (!(std::fabs(f) > 1.0e-10 * scale)) return 0;
        return f > 0.0 ? 1 : -1;
    }
    bool positive(Real x, Real h) const {
        const auto [f, scale] = at(h);
        if (std::fabs(f) > 1.0e-10 * scale) return f > 0.0;
        return !(balance(c, ct, alk, x) <= 0.0);
    }
};

CarbonateState species(Real tic, const CarbonateConstants& c, Real x, Real& exponent, Real& power);

// The search of a water whose pH has moved by less than 0.01 since the last
// search (the usual case), decided at two of its points instead of six.
// From x = -(pH + 2.1) the full search goes +1 (balance positive), +1
// (positive), +1 (not) and back; +0.1 (positive), +0.1 (not) and back;
// +0.01 (not) and back.  The balance is decreasing in the activity h (with
// CT >= 0); and the sum G of the magnitudes of its parts (carbonate
// alkalinity, hydroxide, hydrogen ion, alkalinity, in the form divided by
// D h) grows by at most the factor r where h grows or shrinks by r (h times
// the carbonate alkalinity grows with h as long as K1 >= 2 K2).  So where
// the approximate balance is clearly positive (beyond 1e-10 of G, its error
// within 1e-12 of G) at the first 0.1 step, the balance is positive, by more
// than 7.8e-12 of its own G, at the two points of the first level below it
// (h smaller by 10^0.1 and 10^1.1); where it is clearly negative at the
// 0.01 step, it is negative by as much at the second 0.1 step and the third
// unit step (h larger by 10^0.09 and 10^0.89).  Either way the full search,
// approximate or exact, decides those points as this reasoning does.  x
// comes back as the full search leaves it, built by the same sums; false
// (x unchanged) where the two points do not decide.  h_first_tenth is the
// activity at the first 0.1 step, within 2e-13 of 10^x there.
bool settled_near_previous(const ApproximateBalance& approximate, Real& x, Real h_first_tenth, const Real factor[3]) {
    Real xs = x;
    xs += 1.0;
    xs += 1.0;
    xs += 1.0;
    xs -= 1.0;
    xs += 0.1;
    if (approximate.clear_sign(h_first_tenth) <= 0) return false;
    xs += 0.1;
    xs -= 0.1;
    xs += 0.01;
    if (approximate.clear_sign(h_first_tenth * factor[2]) >= 0) return false;
    xs -= 0.01;
    x = xs;
    return true;
}

}  // namespace

CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, Real t, Real tds, bool salt,
                                     Real previous_ph) {
    Real exponent = 0.0, power = 1.0;
    return carbonate_equilibrium(tic, alkalinity, t, tds, salt, previous_ph, exponent, power);
}

CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, Real t, Real tds, bool salt,
                                     Real previous_ph, Real& exponent, Real& power) {
    CarbonateConstants c;
    carbonate_constants(&t, &tds, salt, 1, &c);
    return carbonate_equilibrium(tic, alkalinity, c, previous_ph, exponent, power);
}

CarbonateState carbonate_equilibrium(Real tic, Real alkalinity, const CarbonateConstants& c, Real previous_ph,
                                     Real& exponent, Real& power) {
    const Real ct = tic / 12000.0;
    const Real alk = alkalinity / 50000.0;
    // Incremental search from 2.1 pH units above the last pH, in steps of
    // 1, 0.1 and 0.01: at each level step on until the balance turns
    // non-positive, then step back once.
    static constexpr Real factor[3] = {10.0, 1.2589254117941673, 1.023292992280754};  // 10^inc, rounded
    static const Real increment[3] = {1.0, 0.1, 0.01};
    Real x = previous_ph > 0.0 ? -(previous_ph + 2.1) : -14.0;
    ApproximateBalance approximate(c, ct, alk);
    Real h = 0.0;  // about 10^x, see ApproximateBalance
    bool h_started = false;
    if (previous_ph > 0.0 && ct >= 0.0 && c.k1 >= 2.0 * c.k2) {
        // The first 0.1 step lies at -(pH + 2.1) + 2 + 0.1, the last pH but
        // for the rounding of those sums (within 1e-14 of x): where the kept
        // activity is that of the last pH it serves as the activity there.
        Real h_first_tenth;
        if (exponent == -previous_ph) {
            h_first_tenth = power;
        } else {
            h = elementary::exp10(x);
            h_started = true;
            h_first_tenth = h * factor[0] * factor[0] * factor[1];
        }
        if (settled_near_previous(approximate, x, h_first_tenth, factor)) return species(tic, c, x, exponent, power);
    }
    if (!h_started) h = elementary::exp10(x);
    for (int level = 0; level < 3; ++level) {
        const Real inc = increment[level];
        bool turned = false;
        for (int n = 0; n < 12; ++n) {
            x += inc;
            const Real h_next = h * factor[level];
            if (!approximate.positive(x, h_next)) {
                turned = true;
                break;
            }
            h = h_next;
        }
        x -= inc;
        if (!turned) h /= factor[level];
    }
    return species(tic, c, x, exponent, power);
}

namespace {

// The pH and the carbonate species at the exponent x the search ended on.
CarbonateState species(Real tic, const CarbonateConstants& c, Real x, Real& exponent, Real& power) {
    CarbonateState out;
    out.ph = -x;
    // The same exponent gives the same power: a search that ends where the
    // last one did reuses it.
    if (!(x == exponent)) {
        exponent = x;
        power = elementary::exp10(x);
    }
    const Real h = power;
    out.carbon_dioxide = tic / (1.0 + c.k1 / h + c.k1 * c.k2 / (h * h));
    out.bicarbonate = tic / (1.0 + h / c.k1 + c.k2 / h);
    out.carbonate = tic / (1.0 + h / c.k2 + h * h / (c.k1 * c.k2));
    return out;
}

}  // namespace

}  // namespace hs
