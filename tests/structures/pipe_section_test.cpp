// Circular section, critical depth, root finder and LU solution.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "structures/lu_decomposition.hpp"
#include "structures/pipe_section.hpp"

namespace hs {
namespace {

// Circular segment of a pipe of radius r filled to depth y: central angle
// phi = 2 acos((r - y) / r), area r^2 (phi - sin phi) / 2, wetted perimeter
// r phi, top width 2 sqrt(y (2r - y)).
struct Segment {
    double area, perimeter, width;
};
Segment circular_segment(double y, double d) {
    const double r = d / 2.0;
    const double phi = 2.0 * std::acos((r - y) / r);
    return {r * r * (phi - std::sin(phi)) / 2.0, r * phi, 2.0 * std::sqrt(y * (2.0 * r - y))};
}

TEST(PipeSection, PartlyFilledAgainstCircularSegmentFormulas) {
    for (double d : {0.3, 1.0, 2.5}) {
        for (double f : {0.01, 0.1, 0.25, 0.5, 0.7, 0.9, 0.999}) {
            const double y = f * d;
            const Segment seg = circular_segment(y, d);
            // The shortened pi leaves differences of about 1e-12 relative.
            EXPECT_NEAR(BAREA(y, d), seg.area, 1e-11 * d * d) << "d " << d << " y " << y;
            EXPECT_NEAR(WETPER(y, d), seg.perimeter, 1e-11 * d) << "d " << d << " y " << y;
            EXPECT_NEAR(TWIDTH(y, d), seg.width, 1e-12 * d) << "d " << d << " y " << y;
        }
    }
}

TEST(PipeSection, EmptyHalfAndFullSections) {
    const double d = 2.0;
    EXPECT_EQ(TWIDTH(0.0, d), 0.0);
    EXPECT_NEAR(BAREA(0.0, d), 0.0, 1e-12);
    EXPECT_NEAR(WETPER(0.0, d), 0.0, 1e-12);
    EXPECT_NEAR(BAREA(1.0, d), PIPE_PI * d * d / 8.0, 1e-12);
    EXPECT_DOUBLE_EQ(TWIDTH(1.0, d), d);
    EXPECT_DOUBLE_EQ(WETPER(1.0, d), PIPE_HALF_PI * d);
    for (double y : {d, 1.5 * d}) {
        EXPECT_DOUBLE_EQ(BAREA(y, d), d * d * PIPE_PI * 0.25);
        EXPECT_DOUBLE_EQ(TWIDTH(y, d), 0.005 * d);  // the pressure slot
        EXPECT_DOUBLE_EQ(WETPER(y, d), d * PIPE_PI);
    }
}

TEST(PipeSection, CriticalDepthsOfPublishedCases) {
    struct Case {
        double d, q, yc;
    };
    const Case cases[] = {{1.0, 1.0, 0.5731}, {1.0, 0.001, 0.01734}, {0.5, 0.1, 0.2127}, {2.0, 5.0, 1.0745}};
    for (const Case& c : cases) {
        const double y = DEPTHCRIT(c.q, c.d);
        // Four significant digits.
        EXPECT_NEAR(y, c.yc, 0.5 * std::pow(10.0, std::floor(std::log10(c.yc)) - 3)) << "D " << c.d << " Q " << c.q;
        // Froude number 1 within the search tolerance of the result.
        EXPECT_GT(CDFUNC(y - 0.001, c.q, c.d), 0.0);
        EXPECT_LT(CDFUNC(y + 0.001, c.q, c.d), 0.0);
    }
}

TEST(PipeSection, CriticalDepthStaysInsideThePipe) {
    // No flow: no critical depth (the search alone wanders to some 78 m).
    EXPECT_EQ(DEPTHCRIT(0.0, 1.0), 0.0);
    // Far more than the pipe can pass critically (above about 30.8 D^2.5).
    const double y = DEPTHCRIT(100.0, 1.0);
    EXPECT_GE(y, 0.0);
    EXPECT_LE(y, 1.0);
}

double shifted_line(double x, double arg, const void*) { return x - arg; }
double cubic(double x, double, const void*) { return (x - 2.0) * (x * x + 1.0); }
double falling(double x, double, const void*) { return 1.0 / x - 4.0; }  // large and positive near 0

TEST(RootFinder, FindsKnownRoots) {
    struct Case {
        RootFunction f;
        double x1, x2, arg, root;
    };
    const Case cases[] = {
        {shifted_line, 0.5, 1.0, 1.0, 1.0},   // zero at an end: widened outwards, then found
        {cubic, 0.0, 5.0, 0.0, 2.0},
        {falling, 1e-3, 0.1, 0.0, 0.25},      // bracket has to be widened upwards
        {shifted_line, -3.0, 3.0, 0.3, 0.3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(ZBRENT1(c.f, c.x1, c.x2, 1e-6, c.arg), c.root, 1e-6) << "root " << c.root;
}

// Column-major n x n block in an np x np array.
std::vector<double> solve_lu(std::vector<double> a, int n, int np, std::vector<double> b, double& sign) {
    std::vector<Integer> pivot(n);
    LUDCMP(a.data(), n, np, pivot.data(), sign);
    LUBKSB(a.data(), n, np, pivot.data(), b.data());
    return b;
}

// Independent solve: Gaussian elimination with full row pivoting on a copy.
std::vector<double> gauss(std::vector<std::vector<double>> m, std::vector<double> b) {
    const int n = static_cast<int>(b.size());
    for (int c = 0; c < n; ++c) {
        int p = c;
        for (int r = c + 1; r < n; ++r)
            if (std::abs(m[r][c]) > std::abs(m[p][c])) p = r;
        std::swap(m[p], m[c]);
        std::swap(b[p], b[c]);
        for (int r = c + 1; r < n; ++r) {
            const double f = m[r][c] / m[c][c];
            for (int k = c; k < n; ++k) m[r][k] -= f * m[c][k];
            b[r] -= f * b[c];
        }
    }
    std::vector<double> x(n);
    for (int r = n - 1; r >= 0; --r) {
        double s = b[r];
        for (int k = r + 1; k < n; ++k) s -= m[r][k] * x[k];
        x[r] = s / m[r][r];
    }
    return x;
}

TEST(LuDecomposition, AgreesWithAnIndependentSolveOfRandomSystems) {
    std::mt19937 rng(20261226);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n : {1, 2, 5, 7, 12}) {
        for (int trial = 0; trial < 5; ++trial) {
            const int np = n + 3;
            std::vector<double> a(np * np, 99.0);  // outside the block: must stay untouched
            std::vector<std::vector<double>> m(n, std::vector<double>(n));
            std::vector<double> b(n);
            for (int i = 0; i < n; ++i) {
                b[i] = u(rng);
                for (int j = 0; j < n; ++j) a[i + j * np] = m[i][j] = u(rng) + (i == j ? 0.5 : 0.0);
            }
            std::vector<Integer> pivot(n);
            double sign = 0.0;
            std::vector<double> lu = a;
            LUDCMP(lu.data(), n, np, pivot.data(), sign);
            std::vector<double> x = b;
            LUBKSB(lu.data(), n, np, pivot.data(), x.data());
            const std::vector<double> ref = gauss(m, b);
            for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], ref[i], 1e-9 * (1.0 + std::abs(ref[i])));
            EXPECT_TRUE(sign == 1.0 || sign == -1.0);
            for (int i = 0; i < np; ++i)
                for (int j = 0; j < np; ++j) {
                    if (i >= n || j >= n) { EXPECT_EQ(lu[i + j * np], 99.0); }
                }
        }
    }
}

TEST(LuDecomposition, EdgeCases) {
    double sign = 0.0;
    // One equation.
    EXPECT_DOUBLE_EQ(solve_lu({4.0}, 1, 1, {2.0}, sign)[0], 0.5);
    EXPECT_EQ(sign, 1.0);
    // Equal weights: the later row becomes the pivot (one interchange).
    {
        std::vector<double> a = {1.0, 1.0, 1.0, -1.0};  // rows (1 1), (1 -1)
        std::vector<Integer> pivot(2);
        LUDCMP(a.data(), 2, 2, pivot.data(), sign);
        EXPECT_EQ(pivot[0], 2);
        EXPECT_EQ(sign, -1.0);
    }
    // A singular column: its zero pivot is replaced, and the solve runs on.
    {
        std::vector<double> a = {1.0, 2.0, 2.0, 4.0};  // rows (1 2), (2 4)
        std::vector<Integer> pivot(2);
        LUDCMP(a.data(), 2, 2, pivot.data(), sign);
        EXPECT_EQ(a[3], 1.0e-20);
    }
    // Leading zeros of the right-hand side.
    {
        const std::vector<double> x = solve_lu({2.0, 0.0, 0.0, 0.0, 3.0, 0.0, 0.0, 0.0, 4.0}, 3, 3, {0.0, 0.0, 8.0}, sign);
        EXPECT_EQ(x[0], 0.0);
        EXPECT_EQ(x[1], 0.0);
        EXPECT_DOUBLE_EQ(x[2], 2.0);
    }
}

}  // namespace
}  // namespace hs
