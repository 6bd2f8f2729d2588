// Values of one transport pass on an uneven grid: every horizontal and
// vertical face flux and every explicitly updated cell, against a
// calculation of their own built from the quadratic through the three
// stencil cell centres (Lagrange form on the actual cell positions), for
// upwind, QUICKEST and QUICKEST with the ULTIMATE limiter.  Segment lengths
// and layer thicknesses all differ, the surface cells are thinner and
// thicker than their layer, flows run both ways and the Courant numbers lie
// between 0 and 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>

#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::TransportCase;

enum class Scheme { upwind, quickest, ultimate };

// Face value and scaled slope of one three-cell stencil.  `a` are the cell
// lengths in ascending index order, `v` the cell values; cell 2 is upwind;
// the face lies between cells 2 and 3 (direction 1) or 1 and 2 (direction 2).
struct Face {
    Real value;     // QUICKEST face value
    Real gradient;  // (m / cd) x slope at the face, the dispersive weight sum
};

Face quadratic_face(const std::array<Real, 3>& a, const std::array<Real, 3>& v, int dir, Real courant,
                    Real diffusion_number) {
    // Cell centres measured from the face, positive towards higher index.
    std::array<Real, 3> x;
    if (dir == 1) x = {-a[1] - 0.5 * a[0], -0.5 * a[1], 0.5 * a[2]};
    else x = {-0.5 * a[0], 0.5 * a[1], a[1] + 0.5 * a[2]};
    Real slope = 0.0, curvature = 0.0;  // p'(0) and p''
    for (int n = 0; n < 3; ++n) {
        Real denominator = 1.0, others = 0.0;
        for (int j = 0; j < 3; ++j)
            if (j != n) {
                denominator *= x[n] - x[j];
                others += x[j];
            }
        slope += -others / denominator * v[n];
        curvature += 2.0 / denominator * v[n];
    }
    const Real up = a[1], down = dir == 1 ? a[2] : a[0];
    const Real up_value = v[1], down_value = dir == 1 ? v[2] : v[0];
    const Real sum = up + down, m = std::min(up, down), cd = 0.5 * sum;
    const Real linear = (down * up_value + up * down_value) / sum;
    const Real value = linear - 0.5 * courant * m * slope -
                       ((1.0 - courant * courant) / 6.0 - diffusion_number) * up * up * curvature;
    return {value, m / cd * slope};
}

// The universal limiter on the QUICKEST face value; `r` and k1..k3 belong to
// the upwind cell.  Also reports which of its cases decided.
Real limited(Real cq, const std::array<Real, 3>& v, int dir, Real courant, Real r, Real k1, Real k2, Real k3,
             std::map<std::string, int>& cases) {
    const Real s = dir == 1 ? 1.0 : -1.0;
    const Real cu = v[1], cuu = dir == 1 ? v[0] : v[2], cdn = dir == 1 ? v[2] : v[0];
    const Real g = s * (r * v[2] + (1.0 / r - r) * v[1] - v[0] / r);
    const Real q = std::abs(k3 * v[0] + k2 * v[1] + k1 * v[2]);
    if (q <= 0.6 * std::abs(g)) {
        ++cases["smooth"];
        return cq;
    }
    if (q >= std::abs(g)) {
        ++cases["extremum"];
        return cu;
    }
    if (courant == 0.0) return 0.0;
    const Real ref = cuu + (cu - cuu) / std::abs(courant);
    if (g > 0.0) {
        const Real b = ref >= cu ? std::min(ref, cdn) : cdn;
        if (cu <= cq && cq <= b) {
            ++cases["within"];
            return cq;
        }
        ++cases["bounded"];
        return 0.5 * (cu + b);
    }
    const Real b = ref <= cu ? std::max(ref, cdn) : cdn;
    if (b <= cq && cq <= cu) {
        ++cases["within"];
        return cq;
    }
    ++cases["bounded"];
    return cq > 0.0 ? 0.5 * (cu + b) : 0.0;
}

// Limiter ratio and second-difference weights of a cell of length l with
// centre distances r1 to the previous and r2 to the next cell.
struct Curvature {
    Real r, k1, k2, k3;
};
Curvature curvature_of(Real l, Real r1, Real r2) {
    return {r1 / r2, 2 * l * l / ((r1 + r2) * r2), -2 * l * l / (r1 * r2), 2 * l * l / ((r1 + r2) * r1)};
}

class TransportValues : public ::testing::TestWithParam<Scheme> {};

TEST_P(TransportValues, FacesAndUpdateMatchAnIndependentCalculation) {
    const Scheme scheme = GetParam();
    GridLayout g;
    g.nlayers = 7;
    g.nsegments = 8;
    g.branches = {{2, 7}};
    g.segment_length = {90, 100, 80, 130, 60, 150, 110, 95};
    g.layer_thickness = {{1.0, 0.8, 1.2, 1.5, 2.0, 2.5, 2.5}};
    g.bottom_layer = {6, 6, 6, 5, 6, 4, 6, 6};
    g.dlt = 200.0;
    TransportCase c(g);
    ModelState& s = c.s();
    const Real surface[] = {0.0, 0.8, 0.6, 1.1, 0.5, 0.9, 0.7, 1.3, 0.8};
    for (int i = 1; i <= 8; ++i) {
        s.seg.SURFACE_LAYER_THICKNESS(i) = surface[i];
        for (int k = 2; k <= 6; ++k) s.cell.CELL_WIDTH(k, i) = 5.0 + k + 0.5 * i;
    }
    c.derive_geometry();
    // The surface cells grew over the step: their old areas are smaller.
    for (int i = 1; i <= 8; ++i) s.seg.SURFACE_CELL_AREA_OLD(i) = 0.9 * s.seg.SURFACE_CELL_AREA(i);
    const Real theta = 0.5;
    s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = theta;
    c.set_scheme(scheme == Scheme::upwind, scheme == Scheme::ultimate);

    std::mt19937 rng(20261226);
    std::uniform_real_distribution<Real> unit(-1.0, 1.0);
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 7; ++k) {
            s.cell.U(k, i) = 0.25 * std::sin(1.3 * i + 0.7 * k + 0.4);
            s.cell.VERTICAL_VELOCITY(k, i) = 2.0e-3 * std::cos(0.9 * i + 1.1 * k);
            s.cell.LONGITUDINAL_DISPERSION(k, i) = 4.0 + 0.5 * k;
            s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = 1.0e-4 * (1 + k);
            s.cell.TEMPERATURE(k, i) = 12.0 + 3.0 * std::sin(2.1 * i + 1.3 * k) + 0.5 * i * k + 2.0 * unit(rng);
        }

    RunScalars& run = s.run;
    run.IWATERBODY = 1;
    run.IBRANCH = 1;
    run.KT = 2;
    run.IUPSTREAM_SEGMENT = 2;
    run.IDOWNSTREAM_SEGMENT = 7;
    c.transport.bind_temperature_old(s);
    c.transport.HORIZONTAL_FLUXES(s);
    c.transport.VERTICAL_FLUXES(s);
    c.transport.bind_temperature_new(s);
    c.transport.EXPLICIT_UPDATE(s);

    const auto& C = s.cell.TEMPERATURE;
    const auto& KB = s.seg.BOTTOM_LAYER;
    const auto L = [&](int i) { return s.seg.SEGMENT_LENGTH(i); };
    const auto H = [&](int k) { return s.wb.LAYER_THICKNESS(k, 1); };
    const Real dlt = s.run.DLT;
    const int kt = 2, us = 2, ds = 7;
    std::map<std::string, int> cases;
    int courant_between = 0;

    // Horizontal faces I = US .. DS - 1, layers KT .. KB(I); below the
    // shallower of the two bottoms the face is a wall and carries nothing.
    Array2<Real> F;
    F.allocate("F", 7, 8);
    for (int i = us; i <= ds - 1; ++i)
        for (int k = kt; k <= KB(i); ++k) {
            if (k > std::min(KB(i), KB(i + 1))) continue;
            const Real u = s.cell.U(k, i), dx = s.cell.LONGITUDINAL_DISPERSION(k, i);
            const int dir = u >= 0.0 ? 1 : 2;
            const Real cd = 0.5 * (L(i) + L(i + 1));
            if (scheme == Scheme::upwind) {
                F(k, i) = dx / cd * (C(k, i + 1) - C(k, i)) - u * (dir == 1 ? C(k, i) : C(k, i + 1));
                continue;
            }
            std::array<Real, 3> a, v;
            if (dir == 1) {
                a = {k > KB(i - 1) ? L(i) : L(i - 1), L(i), L(i + 1)};
                const bool far = k <= KB(i - 1) && s.cell.U(k, i - 1) > 0.0;
                v = {far ? C(k, i - 1) : C(k, i), C(k, i), C(k, i + 1)};
            } else {
                a = {L(i), L(i + 1), k > KB(i + 2) ? L(i + 1) : L(i + 2)};
                const bool far = i != ds - 1 && k <= KB(i + 2) && s.cell.U(k, i + 2) < 0.0;
                v = {C(k, i), C(k, i + 1), far ? C(k, i + 2) : C(k, i + 1)};
            }
            const Real courant = u * dlt / s.seg.SEGMENT_CENTRE_DISTANCE(i);
            if (std::abs(courant) > 0.05 && std::abs(courant) < 0.95) ++courant_between;
            const Face f = quadratic_face(a, v, dir, courant, dlt * dx / (cd * cd));
            Real value = f.value;
            if (scheme == Scheme::ultimate) {
                const int j = dir == 1 ? i : i + 1;  // the upwind segment
                const Curvature q = curvature_of(L(j), s.seg.SEGMENT_CENTRE_DISTANCE(j - 1), s.seg.SEGMENT_CENTRE_DISTANCE(j));
                value = limited(f.value, v, dir, courant, q.r, q.k1, q.k2, q.k3, cases);
            }
            F(k, i) = dx * f.gradient - u * value;
        }
    for (int i = us; i <= ds - 1; ++i)
        for (int k = kt; k <= KB(i); ++k)
            EXPECT_NEAR(s.cell.HORIZONTAL_TRANSPORT_FLUX(k, i), F(k, i), 1e-12 * (1.0 + std::abs(F(k, i))))
                << "horizontal face " << k << "," << i;

    // Vertical faces K = KT .. KB(I) - 1 of every segment.
    Array2<Real> V;
    V.allocate("V", 7, 8);
    for (int i = us; i <= ds; ++i) {
        const Real hs = s.seg.SURFACE_LAYER_THICKNESS(i);
        const auto h = [&](int k) { return k == kt ? hs : H(k); };  // thickness of cell k of this column
        for (int k = kt; k <= KB(i) - 1; ++k) {
            const Real w = s.cell.VERTICAL_VELOCITY(k, i);
            const int dir = w >= 0.0 ? 1 : 2;
            if (scheme == Scheme::upwind) {
                V(k, i) = -w * (dir == 1 ? C(k, i) : C(k + 1, i));
                continue;
            }
            std::array<Real, 3> a, v;
            if (dir == 1) {
                a = {k == kt ? hs : h(k - 1), h(k), h(k + 1)};
                v = {k == kt ? C(k, i) : C(k - 1, i), C(k, i), C(k + 1, i)};
            } else {
                a = {h(k), h(k + 1), H(k + 2)};
                v = {C(k, i), C(k + 1, i), k == KB(i) - 1 ? C(k + 1, i) : C(k + 2, i)};
            }
            const Real cd = 0.5 * (h(k) + h(k + 1));
            const Real courant = w * dlt / cd;
            if (std::abs(courant) > 0.05 && std::abs(courant) < 0.95) ++courant_between;
            const Face f = quadratic_face(a, v, dir, courant, dlt * s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) / (cd * cd));
            Real value = f.value;
            if (scheme == Scheme::ultimate) {
                const int up = dir == 1 ? k : k + 1;  // the upwind layer
                const Real q_up = s.wb.LAYER_CENTRE_DISTANCE(up, 1);
                Curvature q;
                if (up == kt) q = {1.0, 1.0, -2.0, 1.0};
                else if (up == kt + 1) q = curvature_of(H(kt + 1), 0.5 * (hs + H(kt + 1)), q_up);
                else q = curvature_of(H(up), s.wb.LAYER_CENTRE_DISTANCE(up - 1, 1), q_up);
                value = limited(f.value, v, dir, courant, q.r, q.k1, q.k2, q.k3, cases);
            }
            V(k, i) = -w * value;
        }
    }
    const auto& vertical = c.transport.work().VERTICAL_TRANSPORT_FLUX;
    for (int i = us; i <= ds; ++i)
        for (int k = kt; k <= KB(i) - 1; ++k)
            EXPECT_NEAR(vertical(k, i), V(k, i), 1e-12 * (1.0 + std::abs(V(k, i)))) << "vertical face " << k << "," << i;

    // Explicit update of every active cell (no sources; the end faces carry
    // nothing).
    for (int i = us; i <= ds; ++i)
        for (int k = kt; k <= KB(i); ++k) {
            const bool top = k == kt;
            const Real area_old = top ? s.seg.SURFACE_CELL_AREA_OLD(i) : s.cell.CELL_AREA(k, i);
            const Real area_new = top ? s.seg.SURFACE_CELL_AREA(i) : s.cell.CELL_AREA(k, i);
            const auto face_area = [&](int kk, int ii) { return top ? s.seg.BHRKT1(ii) : s.cell.BHR(kk, ii); };
            const Real f_right = i < ds ? F(k, i) * face_area(k, i) : 0.0;
            const Real f_left = i > us ? F(k, i - 1) * face_area(k, i - 1) : 0.0;
            const Real v_below = k < KB(i) ? V(k, i) * s.cell.CELL_WIDTH_BOTTOM_FACE(k, i) : 0.0;
            const Real v_above = top ? 0.0 : V(k - 1, i) * s.cell.CELL_WIDTH_BOTTOM_FACE(k - 1, i);
            const Real expected =
                (C(k, i) * area_old / dlt + (f_right - f_left) / L(i) + (1.0 - theta) * (v_below - v_above)) * dlt /
                area_new;
            EXPECT_NEAR(s.cell.T2(k, i), expected, 1e-11 * (1.0 + std::abs(expected))) << "cell " << k << "," << i;
        }

    // The table reaches what it is meant to: Courant numbers between 0 and 1
    // and, with the limiter, each of its decisions.
    if (scheme != Scheme::upwind) { EXPECT_GT(courant_between, 20); }
    if (scheme == Scheme::ultimate)
        for (const char* name : {"smooth", "extremum", "within", "bounded"}) { EXPECT_GT(cases[name], 0) << name; }
}

INSTANTIATE_TEST_SUITE_P(Schemes, TransportValues,
                         ::testing::Values(Scheme::upwind, Scheme::quickest, Scheme::ultimate),
                         [](const ::testing::TestParamInfo<Scheme>& info) {
                             return std::string(info.param == Scheme::upwind     ? "upwind"
                                                : info.param == Scheme::quickest ? "quickest"
                                                                                 : "ultimate");
                         });

}  // namespace
}  // namespace hs
