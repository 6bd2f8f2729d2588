// Exponential, logarithm and powers of this program's own, in plain IEEE
// double arithmetic (additions, multiplications, divisions and operations on
// the bits; no fused multiply-add, which -ffp-contract=off keeps out), so that
// every instruction set the build targets gives the same results bit for bit,
// one value at a time or a batch at a time in wide vector registers.
//
// Accuracy, measured against long double over the ranges given beside each
// function, edges included (tests/core/elementary_test.cpp):
//   exp(x)      every double x; within 1.3 ulp by the error bound, below 1
//               ulp over the tests' arguments (subnormal results within 1 ulp
//               of the subnormal spacing).
//   exp10(x)    every double x; within 2 ulp.
//   log(x)      every x; within 1 ulp.  Positive normal x by the reduction
//               below; 0, negative, subnormal, infinite and NaN arguments by
//               the C library, whose values there are exact or its own.
//   log10(x)    as log; within 2 ulp.
//   pow(x, y)   x > 0 normal, y finite, |y ln x| <= 32; within 2 ulp.  Every
//               other argument goes to the C library's pow.
//
// exp: x = n ln2 + r with n the nearest integer to x / ln2 and |r| <= ln2/2
// (ln2 split in two parts, the first with enough trailing zero bits that
// n ln2_hi is exact); exp(r) by its Taylor polynomial to r^13 (truncation
// below 2^-57 of the value); the result scaled by 2^n built in the exponent
// bits.  The reduction takes a second, small part of the argument, so that
// exp10 (x ln10 formed as an exact product) and pow (y log x with log x in
// double-double) keep the argument's own accuracy.
//
// log: x = 2^k m with sqrt(1/2) <= m < sqrt(2), f = m - 1 exactly,
// s = f / (2 + f) in double-double, log(1 + f) = 2 atanh s = 2s + s^3 Q(s^2)
// with the series to s^23 (truncation below 2^-60 of the value), summed
// with k ln2 in double-double.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "core/types.hpp"

namespace hs::elementary {

namespace detail {

inline constexpr Real INV_LN2 = 1.4426950408889634;
inline constexpr Real LN2_HI = 6.93147180369123816490e-01;  // 32 significant bits
inline constexpr Real LN2_LO = 1.9082149292705877e-10;
inline constexpr Real LN10_HI = 2.302585092994046;
inline constexpr Real LN10_LO = -2.1707562233822494e-16;
inline constexpr Real INV_LN10_HI = 0.4342944819032518;
inline constexpr Real INV_LN10_LO = 1.098319650216765e-17;
// 1.5 2^52: added to a value below 2^51 in magnitude, it leaves the nearest
// integer in the low bits of the sum.
inline constexpr Real ROUNDING_SHIFT = 6755399441055744.0;
// Beyond this, the result or the scaling leaves the normal range and the
// careful path takes over.
inline constexpr Real EXP_FAST_LIMIT = 708.0;
inline constexpr Real EXP10_FAST_LIMIT = 307.0;

// An exact product a b = p + e of two doubles below 2^995 in magnitude
// (Veltkamp's split into halves of 26 bits, Dekker's product).
struct Split {
    Real hi, lo;
};
[[gnu::always_inline]] inline Split split(Real a) {
    const Real c = 134217729.0 * a;  // 2^27 + 1
    const Real hi = c - (c - a);
    return {hi, a - hi};
}
[[gnu::always_inline]] inline Split exact_product(Real a, Real b) {
    const Real p = a * b;
    const Split sa = split(a), sb = split(b);
    const Real e = ((sa.hi * sb.hi - p) + sa.hi * sb.lo + sa.lo * sb.hi) + sa.lo * sb.lo;
    return {p, e};
}
// a + b = s + e exactly (Knuth's sum, for any order of magnitude).
[[gnu::always_inline]] inline Split exact_sum(Real a, Real b) {
    const Real s = a + b;
    const Real bv = s - a;
    const Real av = s - bv;
    return {s, (a - av) + (b - bv)};
}

// exp(r) - 1 - r over r^2, the Taylor series to r^13, for |r| <= 0.35.
[[gnu::always_inline]] inline Real exp_polynomial_tail(Real r) {
    Real p = 1.0 / 6227020800.0;
    p = p * r + 1.0 / 479001600.0;
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    return p;
}

// The reduced exponential of hi + lo (|lo| at most a few ulp of hi): the
// mantissa part exp(r) and the rounding sum t whose low bits hold n.
struct Reduced {
    Real value;  // exp(r), in [0.7, 1.42]
    Real t;      // n + ROUNDING_SHIFT
    Real n;
};
[[gnu::always_inline]] inline Reduced exp_reduced(Real hi, Real lo) {
    const Real t = hi * INV_LN2 + ROUNDING_SHIFT;
    const Real n = t - ROUNDING_SHIFT;
    const Real r = (hi - n * LN2_HI) - (n * LN2_LO - lo);
    return {1.0 + (r + r * r * exp_polynomial_tail(r)), t, n};
}

// exp(hi + lo) for |hi| <= EXP_FAST_LIMIT: 2^n stays normal, so does the
// result.
[[gnu::always_inline]] inline Real exp_fast(Real hi, Real lo) {
    const Reduced e = exp_reduced(hi, lo);
    const std::uint64_t scale = (std::bit_cast<std::uint64_t>(e.t) + 1023u) << 52;
    return e.value * std::bit_cast<Real>(scale);
}

// exp10's argument times ln10 as hi + lo, for |x| below 2^995.
[[gnu::always_inline]] inline Split times_ln10(Real x) {
    const Split p = exact_product(x, LN10_HI);
    return exact_sum(p.hi, p.lo + x * LN10_LO);
}

// The positive normal double x reduced: its exponent k and the logarithm of
// its mantissa, log(x) = k ln2 + (hi + lo), summed in double-double.
[[gnu::always_inline]] inline Split log_fast(Real x) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    // The biased exponent, one higher where the mantissa is at least sqrt 2.
    const std::uint64_t kb = (bits + (0x3ff0000000000000u - 0x3fe6a09e667f3bcdu)) >> 52;
    const Real m = std::bit_cast<Real>(bits - ((kb - 1023u) << 52));
    const Real k = std::bit_cast<Real>(kb | 0x4330000000000000u) - (4503599627370496.0 + 1023.0);
    const Real f = m - 1.0;
    // s = f / (2 + f) in double-double.
    const Real u = 2.0 + f;
    const Real u_lo = f - (u - 2.0);
    const Real s = f / u;
    const Split su = exact_product(s, u);
    const Real s_lo = (((f - su.hi) - su.lo) - s * u_lo) / u;
    const Real z = s * s;
    Real q = 2.0 / 23.0;
    q = q * z + 2.0 / 21.0;
    q = q * z + 2.0 / 19.0;
    q = q * z + 2.0 / 17.0;
    q = q * z + 2.0 / 15.0;
    q = q * z + 2.0 / 13.0;
    q = q * z + 2.0 / 11.0;
    q = q * z + 2.0 / 9.0;
    q = q * z + 2.0 / 7.0;
    q = q * z + 2.0 / 5.0;
    q = q * z + 2.0 / 3.0;
    const Real tail = s * z * q;
    const Split head = exact_sum(k * LN2_HI, 2.0 * s);
    const Real lo = head.lo + (k * LN2_LO + (2.0 * s_lo + tail));
    const Real hi = head.hi + lo;
    return {hi, lo - (hi - head.hi)};
}

inline bool log_in_fast_range(Real x) { return x >= 0x1p-1022 && x <= 1.7976931348623157e308; }

// The careful paths, out of line: overflow, underflow into the subnormals,
// NaN.
Real exp_outside(Real hi, Real lo);
Real log_outside(Real x);

}  // namespace detail

inline Real exp(Real x) {
    if (std::fabs(x) <= detail::EXP_FAST_LIMIT) return detail::exp_fast(x, 0.0);
    return detail::exp_outside(x, 0.0);
}

inline Real exp10(Real x) {
    if (std::fabs(x) <= detail::EXP10_FAST_LIMIT) {
        const detail::Split a = detail::times_ln10(x);
        return detail::exp_fast(a.hi, a.lo);
    }
    if (!(std::fabs(x) <= 400.0)) return detail::exp_outside(x * 400.0, 0.0);  // 0, inf or NaN
    const detail::Split a = detail::times_ln10(x);
    return detail::exp_outside(a.hi, a.lo);
}

inline Real log(Real x) {
    if (detail::log_in_fast_range(x)) {
        const detail::Split l = detail::log_fast(x);
        return l.hi;
    }
    return detail::log_outside(x);
}

inline Real log10(Real x) {
    if (detail::log_in_fast_range(x)) {
        const detail::Split l = detail::log_fast(x);
        const detail::Split p = detail::exact_product(l.hi, detail::INV_LN10_HI);
        return p.hi + (p.lo + (l.lo * detail::INV_LN10_HI + l.hi * detail::INV_LN10_LO));
    }
    return std::log10(x);
}

inline Real pow(Real x, Real y) {
    if (detail::log_in_fast_range(x) && std::fabs(y) <= 1.0e300) {
        const detail::Split l = detail::log_fast(x);
        const detail::Split z = detail::exact_product(y, l.hi);
        if (std::fabs(z.hi) <= 32.0) return detail::exp_fast(z.hi, z.lo + y * l.lo);
    }
    return std::pow(x, y);
}

// Powers of one base x to many exponents y: the values of pow(x, y), with
// the logarithm of the base taken once.
class PowersOf {
public:
    explicit PowersOf(Real x)
        : x_(x), fast_(detail::log_in_fast_range(x)), log_(fast_ ? detail::log_fast(x) : detail::Split{0.0, 0.0}) {}
    Real operator()(Real y) const {
        if (fast_ && std::fabs(y) <= 1.0e300) {
            const detail::Split z = detail::exact_product(y, log_.hi);
            if (std::fabs(z.hi) <= 32.0) return detail::exp_fast(z.hi, z.lo + y * log_.lo);
        }
        return std::pow(x_, y);
    }

private:
    Real x_;
    bool fast_;
    detail::Split log_;
};

// Batches: y[j] = f(x[j]) for j = 0 .. n - 1, the same values as the
// functions above, in the widest vector registers the processor has.  x and
// y may be the same array.
void exp_batch(const Real* x, Real* y, Integer n);
void exp10_batch(const Real* x, Real* y, Integer n);
void log_batch(const Real* x, Real* y, Integer n);
void log10_batch(const Real* x, Real* y, Integer n);

// The batch functions of one instruction set, for the test that every
// instruction set gives the same values.
enum class InstructionSet { baseline, avx2, avx512f };
struct BatchFunctions {
    void (*exp)(const Real*, Real*, Integer);
    void (*exp10)(const Real*, Real*, Integer);
    void (*log)(const Real*, Real*, Integer);
    void (*log10)(const Real*, Real*, Integer);
};
// Whether the processor runs that instruction set; its batch functions.
bool instruction_set_available(InstructionSet set);
const BatchFunctions& batch_functions(InstructionSet set);

}  // namespace hs::elementary
