// Grid coefficients of the transport schemes as INTERPOLATION_COEFFICIENTS
// stores them for a whole grid.
#include <gtest/gtest.h>

#include <random>

#include "transport/transport_schemes.hpp"
#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

// Segments of 2, 1, 3 and 2 m around segment 3: the uneven stencils of the
// worked example in both directions, and its limiter cell (l = 1 m between
// centre distances of 1.5 and 2 m).
TEST(InterpolationCoefficients, WorkedExampleOnTheGrid) {
    GridLayout g;
    g.nlayers = 4;
    g.nsegments = 6;
    g.branches = {{2, 5}};
    g.segment_length = {5.0, 2.0, 1.0, 3.0, 2.0, 5.0};
    TransportCase c(g);
    c.set_scheme(false, true);
    const TransportWorkArrays& w = c.transport.work();
    for (int k = 2; k <= 3; ++k) {
        EXPECT_EQ(w.HORIZONTAL_CENTRE_DISTANCE(k, 3), 2.0);
        // Direction 1: cells 2, 1, 3 m.
        EXPECT_EQ(w.HORIZONTAL_INTERPOLATION_WEIGHT_1(k, 3, 1), 0.25);
        EXPECT_EQ(w.HORIZONTAL_INTERPOLATION_WEIGHT_2(k, 3, 1), 0.75);
        EXPECT_EQ(w.HORIZONTAL_LENGTH_SQUARED(k, 3, 1), 1.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_1(k, 3, 1), 5.25);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_2(k, 3, 1), -3.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_3(k, 3, 1), 7.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_1(k, 3, 1), -1.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_2(k, 3, 1), 0.5);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_3(k, 3, 1), 2.5);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_1(k, 3, 1), -0.095238095238095238);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_2(k, 3, 1), -0.083333333333333333);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_3(k, 3, 1), 0.17857142857142857);
        // Direction 2: cells 1, 3, 2 m.
        EXPECT_EQ(w.HORIZONTAL_INTERPOLATION_WEIGHT_1(k, 3, 2), 0.75);
        EXPECT_EQ(w.HORIZONTAL_INTERPOLATION_WEIGHT_2(k, 3, 2), 0.25);
        EXPECT_EQ(w.HORIZONTAL_LENGTH_SQUARED(k, 3, 2), 9.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_1(k, 3, 2), 9.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_2(k, 3, 2), -5.0);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_3(k, 3, 2), 11.25);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_1(k, 3, 2), -5.5);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_2(k, 3, 2), -3.5);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_3(k, 3, 2), -1.0);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_1(k, 3, 2), -0.30555555555555556);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_2(k, 3, 2), 0.35);
        EXPECT_DOUBLE_EQ(w.HORIZONTAL_GRADIENT_COEFFICIENT_3(k, 3, 2), -0.044444444444444444);
    }
    EXPECT_EQ(w.ULTIMATE_HORIZONTAL_RATIO(3), 0.75);
    EXPECT_DOUBLE_EQ(w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(3), 0.28571428571428571);
    EXPECT_DOUBLE_EQ(w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(3), -0.66666666666666667);
    EXPECT_DOUBLE_EQ(w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(3), 0.38095238095238095);
    // The loops leave the waterbody index past the last waterbody.
    EXPECT_EQ(c.s().run.IWATERBODY, 2);
}

// On an uneven grid with uneven layers, every computed face and direction has
// gradient weights that sum to zero and interpolation weights that sum to one.
TEST(InterpolationCoefficients, CoefficientSumsHold) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<Real> length(50.0, 900.0), thickness(0.4, 3.0);
    GridLayout g;
    g.nlayers = 12;
    g.nsegments = 14;
    g.branches = {{2, 6}, {9, 13}};
    for (int i = 0; i < g.nsegments; ++i) g.segment_length.push_back(length(rng));
    g.layer_thickness.resize(1);
    for (int k = 0; k < g.nlayers; ++k) g.layer_thickness[0].push_back(thickness(rng));
    g.bottom_layer = {11, 11, 9, 4, 11, 2, 7, 11, 6, 11, 3, 8, 11, 11};
    TransportCase c(g);
    c.set_scheme(false, true);
    const TransportWorkArrays& w = c.transport.work();
    const int nl = g.nlayers, ns = g.nsegments;
    for (int j = 1; j <= 2; ++j)
        for (int i = 2; i <= (j == 1 ? ns - 1 : ns - 2); ++i)
            for (int k = 2; k <= nl - 1; ++k) {
                const Real sum = w.HORIZONTAL_GRADIENT_COEFFICIENT_1(k, i, j) +
                                 w.HORIZONTAL_GRADIENT_COEFFICIENT_2(k, i, j) +
                                 w.HORIZONTAL_GRADIENT_COEFFICIENT_3(k, i, j);
                EXPECT_NEAR(sum * w.HORIZONTAL_CENTRE_DISTANCE(k, i), 0.0, 1e-13) << k << " " << i << " " << j;
                EXPECT_DOUBLE_EQ(w.HORIZONTAL_INTERPOLATION_WEIGHT_1(k, i, j) +
                                     w.HORIZONTAL_INTERPOLATION_WEIGHT_2(k, i, j),
                                 1.0);
            }
    for (int j = 1; j <= 2; ++j)
        for (int k = 2; k <= (j == 1 ? nl - 1 : nl - 2); ++k) {
            const Real slope_sum =
                w.VERTICAL_CURVATURE_NUMERATOR_1(k, j, 1) / w.VERTICAL_CURVATURE_DENOMINATOR_1(k, j, 1) +
                w.VERTICAL_CURVATURE_NUMERATOR_2(k, j, 1) / w.VERTICAL_CURVATURE_DENOMINATOR_2(k, j, 1) +
                w.VERTICAL_CURVATURE_NUMERATOR_3(k, j, 1) / w.VERTICAL_CURVATURE_DENOMINATOR_3(k, j, 1);
            EXPECT_NEAR(slope_sum, 0.0, 1e-13);
            EXPECT_DOUBLE_EQ(w.VERTICAL_INTERPOLATION_WEIGHT_1(k, j, 1) + w.VERTICAL_INTERPOLATION_WEIGHT_2(k, j, 1),
                             1.0);
        }
    for (int jb = 1; jb <= 2; ++jb)
        for (int i = g.branches[jb - 1].first; i <= g.branches[jb - 1].last; ++i)
            EXPECT_NEAR(w.ULTIMATE_HORIZONTAL_COEFFICIENT_1(i) + w.ULTIMATE_HORIZONTAL_COEFFICIENT_2(i) +
                            w.ULTIMATE_HORIZONTAL_COEFFICIENT_3(i),
                        0.0, 1e-13);
}

// Where the far-upstream cell of a stencil is missing (below the bottom of its
// segment) or closed (an internal weir at the upstream cell for direction 1),
// the stencil takes the upstream cell's length in its place.
TEST(InterpolationCoefficients, MissingFarUpstreamCellTakesTheUpstreamLength) {
    GridLayout g;
    g.nlayers = 8;
    g.nsegments = 8;
    g.branches = {{2, 7}};
    g.segment_length = {40.0, 40.0, 10.0, 20.0, 30.0, 70.0, 50.0, 50.0};
    g.bottom_layer = {7, 7, 4, 7, 7, 5, 7, 7};
    TransportCase c(g);
    ModelState& s = c.s();
    s.cell.INTERNAL_WEIR_CELL(6, 4) = true;  // upstream cell of face (6,4) in direction 1
    s.cell.INTERNAL_WEIR_CELL(2, 5) = true;  // upstream cell of face (2,4) in direction 2: no effect
    c.set_scheme(false, false);
    const TransportWorkArrays& w = c.transport.work();
    const auto expect_row = [&](int k, int i, int j, Real a1, Real a2, Real a3) {
        const transport::QuickestCoefficients q = transport::quickest_coefficients(a1, a2, a3, j);
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_DENOMINATOR_1(k, i, j), q.denominator_1) << k << " " << i << " " << j;
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_2(k, i, j), q.numerator_2) << k << " " << i << " " << j;
        EXPECT_EQ(w.HORIZONTAL_CURVATURE_NUMERATOR_3(k, i, j), q.numerator_3) << k << " " << i << " " << j;
    };
    // Direction 1 at segment 4: segment 3 has layers down to 4.
    expect_row(4, 4, 1, 10.0, 20.0, 30.0);
    expect_row(5, 4, 1, 20.0, 20.0, 30.0);
    expect_row(6, 4, 1, 20.0, 20.0, 30.0);  // below segment 3 and a weir cell besides
    // A weir at the upstream cell with the far-upstream cell present.
    s.cell.INTERNAL_WEIR_CELL(3, 5) = true;
    c.transport.INTERPOLATION_COEFFICIENTS(s);
    expect_row(3, 5, 1, 30.0, 30.0, 70.0);
    expect_row(3, 4, 1, 10.0, 20.0, 30.0);
    // Direction 2 at segment 4 (cells 4, 5, 6): segment 6 has layers down to 5.
    expect_row(5, 4, 2, 20.0, 30.0, 70.0);
    expect_row(6, 4, 2, 20.0, 30.0, 30.0);
    expect_row(2, 4, 2, 20.0, 30.0, 70.0);
    expect_row(3, 4, 2, 20.0, 30.0, 70.0);
}

// Vertical coefficients follow each waterbody's own layers; the limiter
// coefficients exist only for a waterbody that uses the limiter.
TEST(InterpolationCoefficients, VerticalCoefficientsPerWaterbody) {
    GridLayout g;
    g.nlayers = 6;
    g.nsegments = 10;
    g.branches = {{2, 4}, {7, 9}};
    g.waterbody_last_branch = {1, 2};
    g.layer_thickness = {{1, 1, 1, 1, 1, 1}, {2, 2, 1, 3, 2, 2}};
    TransportCase c(g);
    ModelState& s = c.s();
    s.wb.ULTIMATE_TRANSPORT(1) = false;
    s.wb.ULTIMATE_TRANSPORT(2) = true;
    c.transport.INTERPOLATION_COEFFICIENTS(s);
    const TransportWorkArrays& w = c.transport.work();
    // Waterbody 1: uniform 1 m layers.
    EXPECT_EQ(w.VERTICAL_CENTRE_DISTANCE(3, 1), 1.0);
    EXPECT_EQ(w.VERTICAL_CURVATURE_DENOMINATOR_1(3, 1, 1), 2.0);
    // Waterbody 2, face 3 between layers of 1 m and 3 m with 2 m above: the
    // worked stencil of direction 1 turned vertical, and its mirror.
    EXPECT_EQ(w.VERTICAL_CENTRE_DISTANCE(3, 2), 2.0);
    EXPECT_EQ(w.VERTICAL_CURVATURE_DENOMINATOR_1(3, 1, 2), 5.25);
    EXPECT_EQ(w.VERTICAL_CURVATURE_NUMERATOR_3(3, 1, 2), 2.5);
    EXPECT_EQ(w.VERTICAL_CURVATURE_DENOMINATOR_3(3, 2, 2), 11.25);
    EXPECT_EQ(w.VERTICAL_LENGTH_SQUARED(3, 2, 2), 9.0);
    // Limiter: layer 3 (1 m) between centre distances 1.5 m and 2 m.
    EXPECT_EQ(w.ULTIMATE_VERTICAL_RATIO(3, 2), 0.75);
    EXPECT_DOUBLE_EQ(w.ULTIMATE_VERTICAL_COEFFICIENT_3(3, 2), 8.0 / 21.0);
    EXPECT_EQ(w.ULTIMATE_VERTICAL_RATIO(3, 1), 0.0);
    // Horizontal limiter coefficients only for the segments of waterbody 2.
    EXPECT_EQ(w.ULTIMATE_HORIZONTAL_RATIO(3), 0.0);
    EXPECT_EQ(w.ULTIMATE_HORIZONTAL_RATIO(8), 1.0);
    EXPECT_EQ(s.run.IWATERBODY, 3);
}

}  // namespace
}  // namespace hs
