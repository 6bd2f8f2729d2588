// The elementary functions against long double over their documented
// ranges, edges included, and the batches of every instruction set against
// the functions one value at a time, bit for bit.
#include "core/elementary.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace hs {
namespace {

namespace el = elementary;
using L = std::numeric_limits<Real>;

// The error of y in units of the last place of the reference rounded to
// double (the subnormal spacing below the normal range).
long double ulp_error(Real y, long double ref) {
    if (std::isnan(ref)) return std::isnan(y) ? 0.0L : 1e30L;
    if (std::isinf(ref) || std::fabs(ref) > static_cast<long double>(L::max())) {
        // Beyond the largest double: the rounded value is infinite.
        return std::isinf(y) && (y > 0) == (ref > 0) ? 0.0L : 1e30L;
    }
    const Real r = static_cast<Real>(ref);
    const int e = r == 0.0 ? -1074 : std::max(std::ilogb(r) - 52, -1074);
    return std::fabs(static_cast<long double>(y) - ref) / std::ldexp(1.0L, e);
}

struct Worst {
    long double ulp = 0.0L;
    Real at = 0.0;
    void take(long double u, Real x) {
        if (u > ulp) ulp = u, at = x;
    }
};

// Arguments over [lo, hi]: uniform, near the ends, and the ends themselves.
std::vector<Real> arguments(Real lo, Real hi, int n, std::mt19937_64& gen) {
    std::uniform_real_distribution<Real> u(lo, hi);
    std::vector<Real> x{lo, hi, std::nextafter(lo, hi), std::nextafter(hi, lo)};
    for (int j = 0; j < n; ++j) x.push_back(u(gen));
    return x;
}

Worst worst_of(const std::vector<Real>& xs, const std::function<Real(Real)>& f,
               const std::function<long double(long double)>& ref) {
    Worst w;
    for (Real x : xs) w.take(ulp_error(f(x), ref(static_cast<long double>(x))), x);
    return w;
}

TEST(Elementary, ExpWithinOneUlpOverTheWholeRange) {
    std::mt19937_64 gen(29);
    const struct {
        Real lo, hi;
    } ranges[] = {{-1e-300, 1e-300}, {-1e-8, 1e-8},   {-0.35, 0.35},     {-1.0, 1.0},         {-50.0, 50.0},
                  {-708.0, 708.0},   {700.0, 709.78}, {-745.13, -708.0}, {-740.0, -730.0}};
    for (const auto& r : ranges) {
        const Worst w = worst_of(arguments(r.lo, r.hi, 200000, gen), [](Real x) { return el::exp(x); },
                                 [](long double x) { return expl(x); });
        EXPECT_LE(w.ulp, 1.0L) << "over [" << r.lo << ", " << r.hi << "] at " << w.at;
    }
    // Multiples of ln2 halves, where the reduction changes its integer.
    Worst w;
    for (int n = -2148; n <= 2046; ++n)
        for (Real d : {-1e-12, 0.0, 1e-12}) {
            const Real x = n * 0.34657359027997264 + d;
            w.take(ulp_error(el::exp(x), expl(static_cast<long double>(x))), x);
        }
    EXPECT_LE(w.ulp, 1.0L) << w.at;
    EXPECT_EQ(el::exp(0.0), 1.0);
    EXPECT_EQ(el::exp(-0.0), 1.0);
    EXPECT_EQ(el::exp(710.0), L::infinity());
    EXPECT_EQ(el::exp(L::infinity()), L::infinity());
    EXPECT_EQ(el::exp(-L::infinity()), 0.0);
    EXPECT_EQ(el::exp(-746.0), 0.0);
    EXPECT_EQ(el::exp(-745.0), 4.9406564584124654e-324);
    EXPECT_TRUE(std::isnan(el::exp(L::quiet_NaN())));
}

TEST(Elementary, Exp10WithinTwoUlpOverTheWholeRange) {
    std::mt19937_64 gen(30);
    const struct {
        Real lo, hi;
    } ranges[] = {{-1e-10, 1e-10}, {-1.0, 1.0},       {-16.0, 0.0},          {-40.0, 40.0},
                  {-307.0, 307.0}, {300.0, 308.2547}, {-323.6072, -307.0}};
    for (const auto& r : ranges) {
        const Worst w = worst_of(arguments(r.lo, r.hi, 200000, gen), [](Real x) { return el::exp10(x); },
                                 [](long double x) { return powl(10.0L, x); });
        EXPECT_LE(w.ulp, 2.0L) << "over [" << r.lo << ", " << r.hi << "] at " << w.at;
    }
    // The steps of a pH search: hundredths from -14 to 0.
    Worst w;
    for (int j = -1400; j <= 0; ++j) {
        const Real x = j * 0.01;
        w.take(ulp_error(el::exp10(x), powl(10.0L, static_cast<long double>(x))), x);
    }
    EXPECT_LE(w.ulp, 2.0L) << w.at;
    EXPECT_EQ(el::exp10(0.0), 1.0);
    EXPECT_EQ(el::exp10(309.0), L::infinity());
    EXPECT_EQ(el::exp10(-330.0), 0.0);
    EXPECT_EQ(el::exp10(-L::infinity()), 0.0);
    EXPECT_TRUE(std::isnan(el::exp10(L::quiet_NaN())));
}

TEST(Elementary, LogAndLog10WithinTheirUlpOverTheWholeRange) {
    std::mt19937_64 gen(31);
    const struct {
        Real lo, hi;
    } ranges[] = {{0x1p-1022, 1e-300}, {1e-20, 1e-5},   {0.5, 2.0},       {0.9999999, 1.0000001},
                  {0.70710678, 0.7072}, {1.4142, 1.41422}, {1.0, 1e3}, {250.0, 330.0}, {1e300, L::max()}};
    for (const auto& r : ranges) {
        const std::vector<Real> xs = arguments(r.lo, r.hi, 200000, gen);
        const Worst w = worst_of(xs, [](Real x) { return el::log(x); }, [](long double x) { return logl(x); });
        EXPECT_LE(w.ulp, 1.0L) << "log over [" << r.lo << ", " << r.hi << "] at " << w.at;
        const Worst w10 =
            worst_of(xs, [](Real x) { return el::log10(x); }, [](long double x) { return log10l(x); });
        EXPECT_LE(w10.ulp, 2.0L) << "log10 over [" << r.lo << ", " << r.hi << "] at " << w10.at;
    }
    // Every power of two and its neighbours.
    Worst w;
    for (int e = -1022; e <= 1023; ++e)
        for (Real x : {std::ldexp(1.0, e), std::nextafter(std::ldexp(1.0, e), 0.0), std::nextafter(std::ldexp(1.0, e), 4.0)})
            w.take(ulp_error(el::log(x), logl(static_cast<long double>(x))), x);
    EXPECT_LE(w.ulp, 1.0L) << w.at;
    EXPECT_EQ(el::log(1.0), 0.0);
    EXPECT_EQ(el::log10(1.0), 0.0);
    EXPECT_EQ(el::log(0.0), -L::infinity());
    EXPECT_EQ(el::log(L::infinity()), L::infinity());
    EXPECT_TRUE(std::isnan(el::log(-1.0)));
    EXPECT_TRUE(std::isnan(el::log(L::quiet_NaN())));
    EXPECT_EQ(el::log(L::denorm_min()), std::log(L::denorm_min()));
}

TEST(Elementary, PowWithinTwoUlpWhereTheProductOfExponentAndLogarithmIsModerate) {
    std::mt19937_64 gen(32);
    std::uniform_real_distribution<Real> u(0.0, 1.0);
    Worst w;
    // Temperature coefficients to the power of a temperature difference,
    // and bases and exponents of every size with |y ln x| up to 32.
    for (int j = 0; j < 400000; ++j) {
        Real x, y;
        if (j % 2 == 0) {
            x = 0.9 + 0.3 * u(gen);
            y = -60.0 + 120.0 * u(gen);
        } else {
            x = std::exp(-700.0 + 1400.0 * u(gen));
            y = (-32.0 + 64.0 * u(gen)) / std::log(x);
        }
        w.take(ulp_error(el::pow(x, y), powl(static_cast<long double>(x), static_cast<long double>(y))), x);
    }
    EXPECT_LE(w.ulp, 2.0L) << w.at;
    EXPECT_EQ(el::pow(1.047, 0.0), 1.0);
    EXPECT_EQ(el::pow(1.0, 17.5), 1.0);
    // Outside the range, the C library's values.
    for (auto [x, y] : {std::pair{10.0, 300.0}, {-8.0, 1.0 / 3.0}, {-2.0, 3.0}, {0.0, 2.0}, {2.0, 1e308}})
        EXPECT_EQ(std::bit_cast<std::uint64_t>(el::pow(x, y)), std::bit_cast<std::uint64_t>(std::pow(x, y)))
            << x << " " << y;
}

// The batches, in every instruction set this processor runs, give the value
// of the function one at a time bit for bit: a year computed with wide
// vector registers is the year computed without them.
TEST(Elementary, BatchesOfEveryInstructionSetGiveTheSingleValuesBitForBit) {
    std::mt19937_64 gen(33);
    std::uniform_real_distribution<Real> u(-1.0, 1.0);
    // Batches of every length up to a column and beyond, all in the fast
    // range; then the same with one special value among them.
    std::vector<Real> x(300);
    for (Real& v : x) v = 40.0 * u(gen);
    std::vector<Real> positive(300);
    for (Real& v : positive) v = std::exp(60.0 * u(gen));
    const Real specials[] = {L::quiet_NaN(), L::infinity(), -L::infinity(), 800.0, -800.0, 0.0, -1.0, L::denorm_min()};
    const el::InstructionSet sets[] = {el::InstructionSet::baseline, el::InstructionSet::avx2,
                                       el::InstructionSet::avx512f};
    int sets_run = 0;
    for (el::InstructionSet set : sets) {
        if (!el::instruction_set_available(set)) continue;
        ++sets_run;
        const el::BatchFunctions& f = el::batch_functions(set);
        for (int n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 64, 300})
            for (int special = -1; special < 8; ++special) {
                std::vector<Real> a(x.begin(), x.begin() + n), b(positive.begin(), positive.begin() + n);
                if (special >= 0) a[n / 2] = specials[special], b[n - 1] = specials[special];
                std::vector<Real> y(n);
                const auto same = [&](const char* name, const std::vector<Real>& in, Real (*one)(Real)) {
                    for (int j = 0; j < n; ++j)
                        ASSERT_EQ(std::bit_cast<std::uint64_t>(y[j]), std::bit_cast<std::uint64_t>(one(in[j])))
                            << name << " set " << static_cast<int>(set) << " n " << n << " at " << in[j];
                };
                f.exp(a.data(), y.data(), n);
                same("exp", a, el::exp);
                f.exp10(a.data(), y.data(), n);
                same("exp10", a, el::exp10);
                f.log(b.data(), y.data(), n);
                same("log", b, el::log);
                f.log10(b.data(), y.data(), n);
                same("log10", b, el::log10);
                // In place.
                y = a;
                f.exp(y.data(), y.data(), n);
                same("exp in place", a, el::exp);
            }
    }
    EXPECT_GE(sets_run, 1);
}

}  // namespace
}  // namespace hs
