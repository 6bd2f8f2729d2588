// The coefficient formulas of the transport schemes on their own: the worked
// uneven-grid stencils, the identities every stencil must satisfy, and the
// cases of the ULTIMATE limiter, on one field and on several in lanes.
#include "transport/transport_schemes.hpp"
#include "transport/pairs.hpp"
#include "transport/slot_lanes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

// The lanes' helpers are inlined: no wide vector crosses a call.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace hs::transport {
namespace {

TEST(QuickestCoefficients, UnevenStencilDirection1) {
    // Far-upstream 2 m, upstream 1 m, downstream 3 m.
    const QuickestCoefficients q = quickest_coefficients(2.0, 1.0, 3.0, 1);
    EXPECT_EQ(q.centre_distance, 2.0);
    EXPECT_EQ(q.weight_1, 0.25);
    EXPECT_EQ(q.weight_2, 0.75);
    EXPECT_EQ(q.length_squared, 1.0);
    EXPECT_EQ(q.denominator_1, 5.25);
    EXPECT_EQ(q.denominator_2, -3.0);
    EXPECT_EQ(q.denominator_3, 7.0);
    EXPECT_EQ(q.numerator_1, -1.0);
    EXPECT_EQ(q.numerator_2, 0.5);
    EXPECT_EQ(q.numerator_3, 2.5);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_1, q.denominator_1, q.centre_distance), -2.0 / 21.0);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_2, q.denominator_2, q.centre_distance), -1.0 / 12.0);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_3, q.denominator_3, q.centre_distance), 5.0 / 28.0);
}

TEST(QuickestCoefficients, UnevenStencilDirection2) {
    // Downstream 1 m, upstream 3 m, far-upstream 2 m.
    const QuickestCoefficients q = quickest_coefficients(1.0, 3.0, 2.0, 2);
    EXPECT_EQ(q.centre_distance, 2.0);
    EXPECT_EQ(q.weight_1, 0.75);
    EXPECT_EQ(q.weight_2, 0.25);
    EXPECT_EQ(q.length_squared, 9.0);
    EXPECT_EQ(q.denominator_1, 9.0);
    EXPECT_EQ(q.denominator_2, -5.0);
    EXPECT_EQ(q.denominator_3, 11.25);
    EXPECT_EQ(q.numerator_1, -5.5);
    EXPECT_EQ(q.numerator_2, -3.5);
    EXPECT_EQ(q.numerator_3, -1.0);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_1, q.denominator_1, q.centre_distance), -11.0 / 36.0);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_2, q.denominator_2, q.centre_distance), 0.35);
    EXPECT_DOUBLE_EQ(gradient_coefficient(q.numerator_3, q.denominator_3, q.centre_distance), -2.0 / 45.0);
}

TEST(QuickestCoefficients, UniformStencilIsTheCentredScheme) {
    const Real l = 7.0;
    const QuickestCoefficients d1 = quickest_coefficients(l, l, l, 1);
    const QuickestCoefficients d2 = quickest_coefficients(l, l, l, 2);
    for (const QuickestCoefficients& q : {d1, d2}) {
        EXPECT_EQ(q.centre_distance, l);
        EXPECT_EQ(q.weight_1, 0.5);
        EXPECT_EQ(q.weight_2, 0.5);
        EXPECT_EQ(q.length_squared, l * l);
        EXPECT_EQ(q.denominator_1, 2 * l * l);
        EXPECT_EQ(q.denominator_2, -l * l);
        EXPECT_EQ(q.denominator_3, 2 * l * l);
    }
    // Gradients: (C3 - C2) / l in direction 1 and (C2 - C1) / l in direction 2.
    const auto g = [](const QuickestCoefficients& q, int n) {
        const Real num[] = {q.numerator_1, q.numerator_2, q.numerator_3};
        const Real den[] = {q.denominator_1, q.denominator_2, q.denominator_3};
        return gradient_coefficient(num[n - 1], den[n - 1], q.centre_distance);
    };
    EXPECT_EQ(g(d1, 1), 0.0);
    EXPECT_DOUBLE_EQ(g(d1, 2), -1.0 / l);
    EXPECT_DOUBLE_EQ(g(d1, 3), 1.0 / l);
    EXPECT_DOUBLE_EQ(g(d2, 1), -1.0 / l);
    EXPECT_DOUBLE_EQ(g(d2, 2), 1.0 / l);
    EXPECT_EQ(g(d2, 3), 0.0);
}

// On any uneven stencil the face gradient of the quadratic through the three
// cell values is exact for a quadratic profile, its weights sum to zero, and
// the two interpolation weights sum to one.
TEST(QuickestCoefficients, FaceGradientIsExactForQuadratics) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<Real> length(0.3, 4.0);
    for (int trial = 0; trial < 200; ++trial) {
        const Real a1 = length(rng), a2 = length(rng), a3 = length(rng);
        for (int dir = 1; dir <= 2; ++dir) {
            const QuickestCoefficients q = quickest_coefficients(a1, a2, a3, dir);
            const Real m = dir == 1 ? std::min(a2, a3) : std::min(a1, a2);
            const Real w[] = {q.numerator_1 / q.denominator_1 / m, q.numerator_2 / q.denominator_2 / m,
                              q.numerator_3 / q.denominator_3 / m};
            // Cell centres measured from the face.
            const Real face = dir == 1 ? a1 + a2 : a1;
            const Real x[] = {0.5 * a1 - face, a1 + 0.5 * a2 - face, a1 + a2 + 0.5 * a3 - face};
            // f(x) = 3 - 2x + 5x^2 has slope -2 at the face.
            Real slope = 0.0, sum = 0.0;
            for (int n = 0; n < 3; ++n) {
                slope += w[n] * (3.0 - 2.0 * x[n] + 5.0 * x[n] * x[n]);
                sum += w[n];
            }
            EXPECT_NEAR(slope, -2.0, 1e-11);
            EXPECT_NEAR(sum, 0.0, 1e-12);
            EXPECT_DOUBLE_EQ(q.weight_1 + q.weight_2, 1.0);
        }
    }
}

TEST(LimiterCoefficients, UnevenCell) {
    const LimiterCoefficients c = limiter_coefficients(1.0, 1.5, 2.0);
    EXPECT_EQ(c.ratio, 0.75);
    EXPECT_DOUBLE_EQ(c.coefficient_1, 2.0 / 7.0);
    EXPECT_DOUBLE_EQ(c.coefficient_2, -2.0 / 3.0);
    EXPECT_DOUBLE_EQ(c.coefficient_3, 8.0 / 21.0);
    EXPECT_NEAR(c.coefficient_1 + c.coefficient_2 + c.coefficient_3, 0.0, 1e-15);
}

TEST(LimiterCoefficients, UniformCellIsTheSecondDifference) {
    const LimiterCoefficients c = limiter_coefficients(3.0, 3.0, 3.0);
    EXPECT_EQ(c.ratio, 1.0);
    EXPECT_EQ(c.coefficient_1, 1.0);
    EXPECT_EQ(c.coefficient_2, -2.0);
    EXPECT_EQ(c.coefficient_3, 1.0);
}

TEST(UltimateFaceValue, Cases) {
    struct Case {
        const char* what;
        Real g, q, cq, cu, cuu, cd, abs_c, expected;
    };
    const Case cases[] = {
        {"smooth profile keeps QUICKEST", 1.0, 0.6, 0.37, 0.3, 0.1, 0.5, 0.4, 0.37},
        {"extremum takes the upwind value", 1.0, 1.0, 0.37, 0.3, 0.1, 0.5, 0.4, 0.3},
        {"no motion gives zero", 1.0, 0.8, 0.37, 0.3, 0.1, 0.5, 0.0, 0.0},
        {"rising, inside the bounds", 1.0, 0.8, 0.4, 0.3, 0.1, 0.5, 0.4, 0.4},
        {"rising, above the downstream bound", 1.0, 0.8, 0.7, 0.3, 0.1, 0.5, 0.4, 0.4},
        {"rising, bound by the reference value", 1.0, 0.8, 0.7, 0.3, 0.2, 0.9, 0.5, 0.35},
        {"rising, below the upwind value", 1.0, 0.8, 0.2, 0.3, 0.1, 0.5, 0.4, 0.4},
        {"falling, inside the bounds", -1.0, 0.8, 0.4, 0.5, 0.7, 0.3, 0.4, 0.4},
        {"falling, positive value outside", -1.0, 0.8, 0.6, 0.5, 0.7, 0.3, 0.4, 0.4},
        {"falling, non-positive value outside", -1.0, 0.8, -0.1, 0.5, 0.7, 0.3, 0.4, 0.0},
        {"falling, bound by the reference value", -1.0, 0.8, 0.2, 0.5, 0.6, 0.0, 0.5, 0.45},
        {"bounds are inclusive", 1.0, 0.8, 0.5, 0.3, 0.1, 0.5, 0.4, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ultimate_face_value(c.g, c.q, c.cq, c.cu, c.cuu, c.cd, c.abs_c), c.expected) << c.what;
}

// The limiter of four fields at once (one face, one Courant number) and of
// two faces at once must give in every lane, bit for bit, what the scalar
// limiter gives: draws from a few values, so that ties at every bound come
// up, with the lanes of a vector in different cases.
TEST(UltimateFaceValue, LanesGiveTheScalarValuesBitForBit) {
    const Real values[] = {-0.7, -0.1, 0.0, 0.1, 0.2, 0.3, 0.35, 0.5, 0.6, 0.9};
    const Real courant[] = {0.0, 0.4, 0.5, 1.0};
    std::mt19937 random(7);
    std::uniform_int_distribution<int> pick(0, 9), pick_courant(0, 3);
    int compared = 0;
    for (int n = 0; n < 20000; ++n) {
        Lanes g, q, cq, cu, cuu, cd;
        for (int l = 0; l < kLanes; ++l) {
            g[l] = values[pick(random)];
            q[l] = std::abs(values[pick(random)]);
            cq[l] = values[pick(random)];
            cu[l] = values[pick(random)];
            cuu[l] = values[pick(random)];
            cd[l] = values[pick(random)];
        }
        const Real abs_c = courant[pick_courant(random)];
        // Four fields through one face, and two faces of their own
        // Courant numbers at a time.
        const Real other_abs_c = courant[pick_courant(random)];
        const Lanes got = ultimate_face_lanes(g, q, cq, cu, cuu, cd, abs_c);
        Real got_pairs[kLanes];
        for (int l = 0; l < kLanes; l += 2) {
            const auto two = [&](const Lanes& v) { return pair(v[l], v[l + 1]); };
            const Pair r = ultimate_face_values(two(g), two(q), two(cq), two(cu), two(cuu), two(cd),
                                                pair(abs_c, other_abs_c));
            got_pairs[l] = lower(r);
            got_pairs[l + 1] = upper(r);
        }
        for (int l = 0; l < kLanes; ++l) {
            const auto expect_scalar = [&](Real lane, Real c, const char* kind) {
                const Real want = ultimate_face_value(g[l], q[l], cq[l], cu[l], cuu[l], cd[l], c);
                EXPECT_EQ(std::memcmp(&lane, &want, sizeof want), 0)
                    << kind << ": g " << g[l] << " q " << q[l] << " cq " << cq[l] << " cu " << cu[l] << " cuu "
                    << cuu[l] << " cd " << cd[l] << " |c| " << c << ": " << lane << " instead of " << want;
                ++compared;
            };
            expect_scalar(got[l], abs_c, "lanes");
            expect_scalar(got_pairs[l], l % 2 == 0 ? abs_c : other_abs_c, "pairs");
            if (::testing::Test::HasFailure()) return;
        }
    }
    EXPECT_EQ(compared, 160000);
}

}  // namespace
}  // namespace hs::transport
