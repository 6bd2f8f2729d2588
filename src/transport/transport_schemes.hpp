// Grid coefficients and face values of the transport schemes, as plain
// functions of lengths and stencil values so that each formula is written once
// and can be checked on its own.
//
// A stencil is three cells numbered 1, 2, 3 in ascending index order (segment
// or layer).  Flow direction 1: the face lies between cells 2 and 3 and cell 2
// is upstream; direction 2: the face lies between cells 1 and 2 and cell 2 is
// again upstream.  Cell 2 is always the upwind cell.
#pragma once

#include <algorithm>
#include <cmath>

#include "core/types.hpp"

namespace hs::transport {

// QUICKEST coefficients of one face and flow direction on an uneven grid.
struct QuickestCoefficients {
    Real centre_distance;    // m, distance between the centres of the face's two cells
    Real weight_1;           // upstream length / sum: linear weight of the downstream value
    Real weight_2;           // downstream length / sum: linear weight of the upstream value
    Real length_squared;     // m^2, upstream cell length squared
    Real denominator_1, denominator_2, denominator_3;  // m^2, products of centre offsets
    Real numerator_1, numerator_2, numerator_3;        // m^2, slope weights times the shorter length
};

// a1, a2, a3: lengths (m) of stencil cells 1, 2, 3, after any far-upstream
// replacement.  The quadratic through the three cell values has, at the face,
// the slope sum_n (numerator_n / denominator_n) / m * C_n with m the shorter of
// the face's two lengths.
inline QuickestCoefficients quickest_coefficients(Real a1, Real a2, Real a3, int direction) {
    QuickestCoefficients q{};
    // The face's two cells in ascending order, and which of them is downstream.
    const Real lower = direction == 1 ? a2 : a1;
    const Real upper = direction == 1 ? a3 : a2;
    const Real downstream = direction == 1 ? a3 : a1;
    const Real sum = lower + upper;
    const Real m = std::min(lower, upper);
    q.centre_distance = 0.5 * sum;
    q.weight_1 = a2 / sum;
    q.weight_2 = downstream / sum;
    q.length_squared = a2 * a2;
    q.denominator_1 = (a1 + a2) * ((a1 + 2.0 * a2 + a3) * 0.25);
    q.denominator_2 = -((a1 + a2) * ((a2 + a3) * 0.25));
    q.denominator_3 = ((a2 + a3) * 0.25) * (a1 + 2.0 * a2 + a3);
    if (direction == 1) {
        q.numerator_1 = (a2 - a3) * 0.5 * m;
        q.numerator_2 = (a1 + 2.0 * a2 - a3) * 0.5 * m;
        q.numerator_3 = (a1 + 3.0 * a2) * 0.5 * m;
    } else {
        q.numerator_1 = -((a3 + 3.0 * a2) * 0.5 * m);
        q.numerator_2 = (a1 - 2.0 * a2 - a3) * 0.5 * m;
        q.numerator_3 = (a1 - a2) * 0.5 * m;
    }
    return q;
}

// Weight of stencil cell n in the face gradient, 1/m: (N_n / D_n) / cd.
inline Real gradient_coefficient(Real numerator, Real denominator, Real centre_distance) {
    return (numerator / denominator) / centre_distance;
}

// The ULTIMATE limiter's view of one cell: the ratio of its centre distances
// and the weights (next, itself, previous) of its three-point second
// difference times the squared cell length.
struct LimiterCoefficients {
    Real ratio;          // r1 / r2
    Real coefficient_1;  // weight of the next cell
    Real coefficient_2;  // weight of the cell itself
    Real coefficient_3;  // weight of the previous cell
};

// l: cell length or thickness (m); r1, r2: centre distances to the previous
// and the next cell (m).
inline LimiterCoefficients limiter_coefficients(Real l, Real r1, Real r2) {
    const Real two_l2 = l * l + l * l;
    return {r1 / r2, (two_l2 / (r1 + r2)) / r2, -(two_l2 / (r1 * r2)), (two_l2 / (r1 + r2)) / r1};
}

// QUICKEST advective weights of the three stencil cells of one face: the
// curvature-and-Courant part (a - c N_n / 2) / D_n of every cell plus the
// linear interpolation to the face, weight_2 for the upwind cell 2 and
// weight_1 for the downstream cell (3 in direction 1, 1 in direction 2).
//   a  the curvature term, c the Courant number (signed).
struct StencilWeights {
    Real w1, w2, w3;
};

inline StencilWeights quickest_advective_weights(Real a, Real c, int direction, Real numerator_1,
                                                 Real numerator_2, Real numerator_3, Real denominator_1,
                                                 Real denominator_2, Real denominator_3, Real weight_1,
                                                 Real weight_2) {
    StencilWeights ad{(a - c * numerator_1 * 0.5) / denominator_1,
                      (a - c * numerator_2 * 0.5) / denominator_2 + weight_2,
                      (a - c * numerator_3 * 0.5) / denominator_3};
    if (direction == 1)
        ad.w3 += weight_1;
    else
        ad.w1 += weight_1;
    return ad;
}

// ULTIMATE universal limiter: the face value that replaces the QUICKEST value
// cq where the profile is not smooth.
//   g    gradient in the flow direction, q the curvature size (both >= 0 for q),
//   cu   upwind value, cuu far-upstream value, cd downstream value,
//   abs_c the size of the Courant number.
// All bounds are inclusive.
inline Real ultimate_face_value(Real g, Real q, Real cq, Real cu, Real cuu, Real cd, Real abs_c) {
    const Real abs_g = std::abs(g);
    if (q <= 0.6 * abs_g) return cq;   // smooth: QUICKEST stands
    if (q >= abs_g) return cu;         // extremum: upwind
    if (abs_c == 0.0) return 0.0;
    const Real cref = cuu + (cu - cuu) / abs_c;
    if (g > 0.0) {
        const Real bound = cref >= cu ? std::min(cref, cd) : cd;
        if (cu <= cq && cq <= bound) return cq;
        return (cu + bound) / 2.0;
    }
    const Real bound = cref <= cu ? std::max(cref, cd) : cd;
    if (bound <= cq && cq <= cu) return cq;
    return cq > 0.0 ? (cu + bound) / 2.0 : 0.0;
}

// The limited face value of one face from its stencil values c1, c2, c3
// (cell 2 upwind) and the limiter coefficients of the upwind cell: ratio r of
// its centre distances and the weights k1 (next cell), k2 (itself), k3
// (previous cell) of its second difference.  The gradient is taken in the
// flow direction; cq is the QUICKEST face value.
// inverse_r is 1 / r, which a caller that meets the same cell many times
// forms once.
inline Real ultimate_limited_value(int direction, Real r, Real inverse_r, Real k1, Real k2, Real k3, Real c1,
                                   Real c2, Real c3, Real cq, Real abs_c) {
    const Real sign = direction == 1 ? 1.0 : -1.0;
    const Real g = sign * (r * c3 + (inverse_r - r) * c2 - c1 / r);
    const Real q = std::abs(k3 * c1 + k2 * c2 + k1 * c3);
    const Real cuu = direction == 1 ? c1 : c3;
    const Real cd = direction == 1 ? c3 : c1;
    return ultimate_face_value(g, q, cq, c2, cuu, cd, abs_c);
}

inline Real ultimate_limited_value(int direction, Real r, Real k1, Real k2, Real k3, Real c1, Real c2,
                                   Real c3, Real cq, Real abs_c) {
    return ultimate_limited_value(direction, r, 1.0 / r, k1, k2, k3, c1, c2, c3, cq, abs_c);
}

}  // namespace hs::transport
