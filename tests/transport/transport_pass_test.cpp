// Transport passes on hand-built branches, checked against what physics
// knows: conservation of the transported quantity, exact advection at Courant
// number 1, bounded advection of a step with the limiter, the spread of a
// diffusing Gaussian, and an independent solution of the implicit system.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>
#include <vector>

#include "core/errors.hpp"
#include "transport_fixture.hpp"

namespace hs {
namespace {

using testing::GridLayout;
using testing::kNaN;
using testing::TransportCase;

struct Scheme {
    const char* name;
    bool upwind;
    bool ultimate;
};
const Scheme kSchemes[] = {{"upwind", true, false}, {"QUICKEST", false, false}, {"ULTIMATE", false, true}};

// ---------------------------------------------------------------------------
// Conservation on a closed branch

// A closed branch whose bottom steps up and down (a single-layer and a
// two-layer segment among them), uneven segments and layers, uneven widths,
// arbitrary velocities, dispersion and diffusivity, and a surface cell that
// changes its thickness every step.  Every cell outside the water holds NaN,
// so a flux that reaches through a wall or the bed shows at once.
class ClosedBranch {
public:
    explicit ClosedBranch(const Scheme& scheme, unsigned seed) : rng_(seed), c_(layout(rng_)) {
        ModelState& s = c_.s();
        std::uniform_real_distribution<Real> width(5.0, 30.0);
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) s.cell.CELL_WIDTH(k, i) = width(rng_);
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i) s.cell.CELL_WIDTH(1, i) = s.cell.CELL_WIDTH(2, i);
        c_.derive_geometry();
        s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.55;
        c_.set_scheme(scheme.upwind, scheme.ultimate);

        std::uniform_real_distribution<Real> temp(5.0, 25.0), unit(-1.0, 1.0);
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (int k = 1; k <= s.dims.NLAYERS; ++k) {
                const bool wet = k >= 2 && k <= s.seg.BOTTOM_LAYER(i);
                s.cell.TEMPERATURE(k, i) = wet ? temp(rng_) : kNaN;
                s.cell.T2(k, i) = wet ? 0.0 : kNaN;
                // Velocities everywhere, walls included: what lies beyond the
                // water must not matter.
                s.cell.U(k, i) = 1.2 * unit(rng_);
                s.cell.VERTICAL_VELOCITY(k, i) = 4e-3 * unit(rng_);
                s.cell.LONGITUDINAL_DISPERSION(k, i) = 3.0 * (1.0 + unit(rng_));
                s.cell.VERTICAL_DIFFUSIVITY(k, i) = 5e-3 * (1.0 + unit(rng_));
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = s.cell.VERTICAL_DIFFUSIVITY(k, i);
            }
    }

    TransportCase& c() { return c_; }

    // A new surface thickness for every segment; the old one becomes the
    // start-of-step value.
    void move_surface() {
        ModelState& s = c_.s();
        std::uniform_real_distribution<Real> factor(0.6, 1.4);
        const int ns = s.dims.NSEGMENTS;
        for (int i = 1; i <= ns; ++i) {
            s.seg.SURFACE_CELL_AREA_OLD(i) = s.seg.SURFACE_CELL_AREA(i);
            const Real hs = s.wb.LAYER_THICKNESS(2, 1) * factor(rng_);
            s.seg.SURFACE_LAYER_THICKNESS(i) = hs;
            s.seg.SURFACE_CELL_AREA(i) = s.cell.CELL_WIDTH(2, i) * hs;
            s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) = (hs + s.wb.LAYER_THICKNESS(3, 1)) / 2;
        }
        for (int i = 1; i < ns; ++i) s.seg.BHRKT1(i) = (s.seg.SURFACE_CELL_AREA(i) + s.seg.SURFACE_CELL_AREA(i + 1)) / 2;
    }

    // Runs passes and returns the largest change of the content in one pass.
    Real largest_relative_change(int passes) {
        ModelState& s = c_.s();
        Real worst = 0.0;
        for (int n = 0; n < passes; ++n) {
            move_surface();
            const Real before = c_.content(s.cell.TEMPERATURE, false);
            c_.temperature_pass();
            const Real after = c_.content(s.cell.T2, true);
            // Relative to the content in absolute values: a flow field of
            // random divergence lets the unlimited schemes build up large
            // values of both signs, and round-off scales with them.
            worst = std::max(worst, std::abs(after - before) / c_.content(s.cell.T2, true, true));
            if (!std::isfinite(after)) return after;
            c_.advance();
        }
        return worst;
    }

    // Raises the bottom of segment i to layer kb: the cells below leave the
    // water (their values become NaN).
    void raise_bottom(int i, int kb) {
        ModelState& s = c_.s();
        for (int k = kb + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            s.cell.TEMPERATURE(k, i) = kNaN;
            s.cell.T2(k, i) = kNaN;
        }
        s.seg.BOTTOM_LAYER(i) = kb;
        s.seg.SINGLE_LAYER_SEGMENT(i) = kb == 2;
    }

private:
    static GridLayout layout(std::mt19937& rng) {
        std::uniform_real_distribution<Real> length(200.0, 600.0), thickness(0.5, 2.0);
        GridLayout g;
        g.nlayers = 9;
        g.nsegments = 11;
        g.branches = {{2, 10}};
        for (int i = 0; i < g.nsegments; ++i) g.segment_length.push_back(length(rng));
        g.layer_thickness.resize(1);
        for (int k = 0; k < g.nlayers; ++k) g.layer_thickness[0].push_back(thickness(rng));
        g.bottom_layer = {8, 8, 5, 7, 2, 3, 8, 4, 6, 8, 8};
        g.dlt = 60.0;
        return g;
    }

    std::mt19937 rng_;
    TransportCase c_;
};

TEST(TransportPass, ConservesContentOnAClosedBranchWithSteppedBottoms) {
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        ClosedBranch b(scheme, 17);
        EXPECT_LT(b.largest_relative_change(300), 1e-13);
    }
}

// Convective mixing: a vertical diffusivity whose exchange over a step is
// some ten thousand times the content of a cell.  The elimination of such a
// column rounds away the unit storage term of its diagonals; the content must
// still change only by what crosses the interfaces, to round-off of the
// content itself.
TEST(TransportPass, ConservesContentOfStronglyMixedColumns) {
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        ClosedBranch b(scheme, 41);
        ModelState& s = b.c().s();
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (int k = 1; k <= s.dims.NLAYERS; ++k) {
                s.cell.VERTICAL_DIFFUSIVITY(k, i) *= 1e5;
                s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, i) = s.cell.VERTICAL_DIFFUSIVITY(k, i);
            }
        EXPECT_LT(b.largest_relative_change(100), 1e-13);
    }
}

// After a bottom layer is raised, the former interior face above the removed
// cells is the bed; whatever flux it held before must not enter the cell.
TEST(TransportPass, RaisedBottomLeavesNoFluxThroughTheBed) {
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        ClosedBranch b(scheme, 29);
        EXPECT_LT(b.largest_relative_change(40), 1e-13);
        b.raise_bottom(4, 5);
        b.raise_bottom(10, 3);
        b.raise_bottom(7, 2);
        EXPECT_LT(b.largest_relative_change(40), 1e-13);
    }
}

// ---------------------------------------------------------------------------
// Courant number 1

TEST(TransportPass, CourantOneMovesAPulseOneCellPerStep) {
    struct Motion {
        const char* name;
        bool vertical;
        Real velocity;  // m/s; |velocity| x DLT = cell size
        int start;      // segment or layer of the pulse
    };
    const Motion motions[] = {{"downstream", false, 2.0, 5},
                              {"upstream", false, -2.0, 9},
                              {"downwards", true, 0.02, 4},
                              {"upwards", true, -0.02, 10}};
    const int steps = 4;
    for (const Scheme& scheme : kSchemes)
        for (const Motion& m : motions) {
            SCOPED_TRACE(std::string(scheme.name) + " " + m.name);
            GridLayout g;
            g.dlt = 50.0;
            if (m.vertical) {
                g.nlayers = 14;
                g.nsegments = 3;
                g.branches = {{2, 2}};
            } else {
                g.nlayers = 5;
                g.nsegments = 12;
                g.branches = {{2, 11}};
            }
            TransportCase c(g);
            ModelState& s = c.s();
            s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.0;  // all vertical advection explicit
            c.set_scheme(scheme.upwind, scheme.ultimate);
            const auto at = [&](int k, int i) { return m.vertical ? k : i; };
            for (int i = 1; i <= g.nsegments; ++i)
                for (int k = 1; k <= g.nlayers; ++k) {
                    (m.vertical ? s.cell.VERTICAL_VELOCITY : s.cell.U)(k, i) = m.velocity;
                    s.cell.TEMPERATURE(k, i) = at(k, i) == m.start ? 1.0 : 0.0;
                }
            for (int n = 1; n <= steps; ++n) {
                c.temperature_pass();
                c.advance();
                const int expected = m.start + (m.velocity > 0 ? n : -n);
                for (int i = 2; i <= g.nsegments - 1; ++i)
                    for (int k = 2; k <= g.nlayers - 1; ++k)
                        EXPECT_NEAR(s.cell.TEMPERATURE(k, i), at(k, i) == expected ? 1.0 : 0.0, 1e-12)
                            << "step " << n << " cell " << k << "," << i;
            }
        }
}

// ---------------------------------------------------------------------------
// A step advected with the ULTIMATE limiter stays within its bounds

// Returns the lowest and highest value met while a 0/1 step is advected at
// Courant number 0.4 for 60 steps on a uniform grid.
std::pair<Real, Real> advect_step(const Scheme& scheme, bool vertical) {
    GridLayout g;
    g.dlt = 50.0;
    const int n = 42;
    if (vertical) {
        g.nlayers = n + 2;
        g.nsegments = 3;
        g.branches = {{2, 2}};
    } else {
        g.nlayers = 4;
        g.nsegments = n;
        g.branches = {{2, n - 1}};
    }
    TransportCase c(g);
    ModelState& s = c.s();
    s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = 0.0;
    c.set_scheme(scheme.upwind, scheme.ultimate);
    for (int i = 1; i <= g.nsegments; ++i)
        for (int k = 1; k <= g.nlayers; ++k) {
            const int at = vertical ? k : i;
            if (vertical)
                s.cell.VERTICAL_VELOCITY(k, i) = 0.4 * 1.0 / g.dlt;  // 1 m layers
            else
                s.cell.U(k, i) = 0.4 * 100.0 / g.dlt;  // 100 m segments
            s.cell.TEMPERATURE(k, i) = at <= 12 ? 1.0 : 0.0;
        }
    Real lo = 1.0, hi = 0.0;
    for (int step = 0; step < 60; ++step) {
        c.temperature_pass();
        c.advance();
        for (int i = 2; i <= g.nsegments - 1; ++i)
            for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                lo = std::min(lo, s.cell.TEMPERATURE(k, i));
                hi = std::max(hi, s.cell.TEMPERATURE(k, i));
            }
    }
    return {lo, hi};
}

TEST(TransportPass, LimiterKeepsAStepWithinItsBounds) {
    const Scheme quickest = kSchemes[1], ultimate = kSchemes[2];
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        const auto [lo, hi] = advect_step(ultimate, vertical);
        EXPECT_GE(lo, -1e-12);
        EXPECT_LE(hi, 1.0 + 1e-12);
        // Unlimited QUICKEST overshoots the same step: the bound is the
        // limiter's doing.
        const auto [qlo, qhi] = advect_step(quickest, vertical);
        EXPECT_TRUE(qlo < -1e-3 || qhi > 1.0 + 1e-3) << qlo << " " << qhi;
    }
}

// ---------------------------------------------------------------------------
// Vertical diffusion of a Gaussian

TEST(TransportPass, GaussianDiffusesVerticallyWithTheAnalyticSpread) {
    const int nl = 164;
    const Real h = 0.5, dz = 1e-3, dlt = 20.0, sigma0 = 2.0;
    const int steps = 600;
    GridLayout g;
    g.nlayers = nl;
    g.nsegments = 3;
    g.branches = {{2, 2}};
    g.layer_thickness = {std::vector<Real>(nl, h)};
    g.dlt = dlt;
    TransportCase c(g);
    ModelState& s = c.s();
    c.set_scheme(false, false);
    const int kb = s.seg.BOTTOM_LAYER(2);
    const auto depth = [&](int k) { return (k - 2 + 0.5) * h; };  // cell centre below the surface
    const Real centre = depth(2) + 0.5 * (kb - 2) * h;
    for (int k = 2; k <= kb; ++k) {
        const Real x = depth(k) - centre;
        s.cell.TEMPERATURE(k, 2) = std::exp(-x * x / (2 * sigma0 * sigma0));
        s.cell.VERTICAL_DIFFUSIVITY(k, 2) = dz;
        s.cell.VERTICAL_DIFFUSIVITY_LIMITED(k, 2) = dz;
    }
    const auto moments = [&](Real& mass, Real& mean, Real& variance) {
        mass = mean = variance = 0.0;
        for (int k = 2; k <= kb; ++k) {
            mass += s.cell.TEMPERATURE(k, 2);
            mean += s.cell.TEMPERATURE(k, 2) * depth(k);
        }
        mean /= mass;
        for (int k = 2; k <= kb; ++k) variance += s.cell.TEMPERATURE(k, 2) * (depth(k) - mean) * (depth(k) - mean);
        variance /= mass;
    };
    Real m0, mean0, var0;
    moments(m0, mean0, var0);
    for (int n = 0; n < steps; ++n) {
        c.temperature_pass();
        c.advance();
    }
    Real m1, mean1, var1;
    moments(m1, mean1, var1);
    const Real t = steps * dlt;
    EXPECT_NEAR(m1, m0, 1e-12 * m0);
    EXPECT_NEAR(mean1, mean0, 1e-10);
    // The variance of a diffusing distribution grows by 2 D t.
    EXPECT_NEAR(var1 - var0, 2 * dz * t, 1e-9 * 2 * dz * t);
    // And the profile is the Gaussian of that variance, within the
    // truncation error of the layers (h^2 / 12 sigma0^2 = 0.5 % at the start).
    Real worst = 0.0, peak = 0.0;
    for (int k = 2; k <= kb; ++k) {
        const Real x = depth(k) - mean0;
        const Real exact = m0 * h / std::sqrt(2 * M_PI * var1) * std::exp(-x * x / (2 * var1));
        worst = std::max(worst, std::abs(s.cell.TEMPERATURE(k, 2) - exact));
        peak = std::max(peak, exact);
    }
    EXPECT_LT(worst, 3e-3 * peak);
}

// ---------------------------------------------------------------------------
// The implicit vertical system

// Solves the column balance
//   A_K (N_K - R_K) / DLT = B_K-1 f_K-1 - B_K f_K,
//   f_K = theta W_K (N_K + N_K+1) / 2 - Dz_K (N_K+1 - N_K) / dz_K,
// by Gaussian elimination with partial pivoting on the full matrix.
std::vector<Real> solve_column(const ModelState& s, int i, Real theta, const std::vector<Real>& right) {
    const int kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i), n = kb - kt + 1;
    std::vector<std::vector<Real>> m(n, std::vector<Real>(n + 1, 0.0));
    const auto area = [&](int k) { return k == kt ? s.seg.SURFACE_CELL_AREA(i) : s.cell.CELL_AREA(k, i); };
    for (int r = 0; r < n; ++r) {
        m[r][r] = area(kt + r) / s.run.DLT;
        m[r][n] = area(kt + r) / s.run.DLT * right[r];
    }
    for (int k = kt; k < kb; ++k) {
        const Real dist = k == kt ? s.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) : s.wb.LAYER_CENTRE_DISTANCE(k, 1);
        const Real b = s.cell.CELL_WIDTH_BOTTOM_FACE(k, i);
        const Real adv = theta * s.cell.VERTICAL_VELOCITY(k, i) / 2, dif = s.cell.VERTICAL_DIFFUSIVITY(k, i) / dist;
        const int up = k - kt, dn = up + 1;
        // f = (adv + dif) N_up + (adv - dif) N_dn, lost by the upper cell, gained by the lower.
        m[up][up] += b * (adv + dif);
        m[up][dn] += b * (adv - dif);
        m[dn][up] -= b * (adv + dif);
        m[dn][dn] -= b * (adv - dif);
    }
    for (int col = 0; col < n; ++col) {
        int pivot = col;
        for (int r = col + 1; r < n; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col])) pivot = r;
        std::swap(m[col], m[pivot]);
        for (int r = col + 1; r < n; ++r) {
            const Real f = m[r][col] / m[col][col];
            for (int cc = col; cc <= n; ++cc) m[r][cc] -= f * m[col][cc];
        }
    }
    std::vector<Real> x(n);
    for (int r = n - 1; r >= 0; --r) {
        Real sum = m[r][n];
        for (int cc = r + 1; cc < n; ++cc) sum -= m[r][cc] * x[cc];
        x[r] = sum / m[r][r];
    }
    return x;
}

TEST(TransportPass, ImplicitSolutionMatchesAnIndependentSolve) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<Real> unit(-1.0, 1.0), positive(0.1, 1.0);
    GridLayout g;
    g.nlayers = 11;
    g.nsegments = 6;
    g.branches = {{2, 5}};
    g.bottom_layer = {10, 10, 3, 7, 2, 10};
    g.layer_thickness = {{1.0, 1.5, 0.8, 2.0, 1.1, 0.6, 1.7, 1.0, 0.9, 1.3, 1.0}};
    g.dlt = 300.0;
    TransportCase c(g);
    ModelState& s = c.s();
    for (int i = 1; i <= g.nsegments; ++i)
        for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) s.cell.CELL_WIDTH(k, i) = 20.0 * positive(rng);
    for (int i = 1; i <= g.nsegments; ++i) s.seg.SURFACE_LAYER_THICKNESS(i) = 1.5 * positive(rng) + 0.2;
    c.derive_geometry();
    const Real theta = 0.7;
    s.wbset.VERTICAL_IMPLICIT_WEIGHT(1) = theta;
    c.set_scheme(false, false);
    for (int i = 1; i <= g.nsegments; ++i)
        for (int k = 1; k <= g.nlayers; ++k) {
            s.cell.VERTICAL_VELOCITY(k, i) = 2e-3 * unit(rng);
            s.cell.VERTICAL_DIFFUSIVITY(k, i) = 1e-3 * positive(rng);
            s.cell.T2(k, i) = 10.0 + 5.0 * unit(rng);
            s.conc.CONCENTRATION_NEW(k, i, 3) = 2.0 * positive(rng);
        }
    RunScalars& run = s.run;
    run.IWATERBODY = 1;
    run.IBRANCH = 1;
    run.KT = 2;
    run.IUPSTREAM_SEGMENT = 2;
    run.IDOWNSTREAM_SEGMENT = 5;

    // Right sides of the temperature and of a constituent.
    const auto column = [&](const ArrayBase<Real, 2>& f, int i) {
        std::vector<Real> v;
        for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) v.push_back(f(k, i));
        return v;
    };
    const View2<Real> constituent = s.conc.CONCENTRATION_NEW.plane(3);
    std::vector<std::vector<Real>> rhs_t(7), rhs_c(7);
    for (int i = 2; i <= 5; ++i) {
        rhs_t[i] = column(s.cell.T2, i);
        rhs_c[i] = column(constituent, i);
    }

    c.transport.bind_temperature_new(s);
    c.transport.VERTICAL_IMPLICIT_COEFFICIENTS(s);
    EXPECT_EQ(run.ISEGMENT, 6);
    const TransportWorkArrays& w = c.transport.work();
    const std::vector<Real> lower(w.TRIDIAGONAL_LOWER.begin(), w.TRIDIAGONAL_LOWER.end());
    const std::vector<Real> diagonal(w.TRIDIAGONAL_DIAGONAL.begin(), w.TRIDIAGONAL_DIAGONAL.end());
    const std::vector<Real> upper(w.TRIDIAGONAL_UPPER.begin(), w.TRIDIAGONAL_UPPER.end());
    c.transport.TRIDIAGONAL_SOLUTION(s);
    EXPECT_EQ(run.ISEGMENT, 6);

    // The constituent pass reuses the temperature pass's coefficients.
    c.transport.bind_constituent_new(s, 3);
    c.transport.TRIDIAGONAL_SOLUTION(s);
    EXPECT_TRUE(std::equal(lower.begin(), lower.end(), w.TRIDIAGONAL_LOWER.begin()));
    EXPECT_TRUE(std::equal(diagonal.begin(), diagonal.end(), w.TRIDIAGONAL_DIAGONAL.begin()));
    EXPECT_TRUE(std::equal(upper.begin(), upper.end(), w.TRIDIAGONAL_UPPER.begin()));

    for (int i = 2; i <= 5; ++i) {
        SCOPED_TRACE(i);
        if (s.seg.BOTTOM_LAYER(i) == 2) {
            // A single-layer column keeps its explicit value.
            EXPECT_EQ(s.cell.T2(2, i), rhs_t[i][0]);
            EXPECT_EQ(constituent(2, i), rhs_c[i][0]);
            continue;
        }
        const std::vector<Real> t = solve_column(s, i, theta, rhs_t[i]);
        const std::vector<Real> cc = solve_column(s, i, theta, rhs_c[i]);
        for (int k = 2; k <= s.seg.BOTTOM_LAYER(i); ++k) {
            EXPECT_NEAR(s.cell.T2(k, i), t[k - 2], 1e-12 * std::abs(t[k - 2]));
            EXPECT_NEAR(constituent(k, i), cc[k - 2], 1e-12 * std::abs(cc[k - 2]));
        }
    }
}

// ---------------------------------------------------------------------------
// Smaller behaviours of the frame

TEST(TransportPass, UpwindFlagWinsOverTheLimiterFlag) {
    std::vector<Real> results[2];
    for (int run = 0; run < 2; ++run) {
        ClosedBranch b(kSchemes[0], 7);
        b.c().set_scheme(true, run == 1);
        b.largest_relative_change(5);
        const ModelState& s = b.c().s();
        results[run].assign(s.cell.TEMPERATURE.begin(), s.cell.TEMPERATURE.end());
    }
    ASSERT_EQ(results[0].size(), results[1].size());
    for (std::size_t n = 0; n < results[0].size(); ++n)
        if (!std::isnan(results[0][n])) {
            EXPECT_EQ(results[0][n], results[1][n]);
        }
}

TEST(TransportPass, KineticSourceCountsOnlyWithConstituents) {
    for (bool constituents : {false, true}) {
        SCOPED_TRACE(constituents);
        GridLayout g;
        g.nlayers = 5;
        g.nsegments = 4;
        g.branches = {{2, 3}};
        TransportCase c(g);
        ModelState& s = c.s();
        c.set_scheme(false, true);
        s.run.CONSTITUENT_COMPUTATION_ON = constituents;
        for (int i = 1; i <= g.nsegments; ++i)
            for (int k = 1; k <= g.nlayers; ++k) {
                s.cell.TEMPERATURE(k, i) = 4.0;
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, 1) = 0.01;  // bound as the kinetic source
            }
        c.temperature_pass();
        for (int i = 2; i <= 3; ++i)
            for (int k = 2; k <= 4; ++k)
                EXPECT_NEAR(s.cell.T2(k, i), constituents ? 4.0 + 0.01 * g.dlt : 4.0, 1e-12);
    }
}

TEST(TransportPass, SegmentIndexIsLeftWhereEachEntryEnds) {
    GridLayout g;
    TransportCase c(g);
    ModelState& s = c.s();
    c.set_scheme(false, false);
    RunScalars& run = s.run;
    run.IWATERBODY = 1;
    run.KT = 2;
    run.IUPSTREAM_SEGMENT = 3;
    run.IDOWNSTREAM_SEGMENT = 6;
    c.transport.bind_temperature_old(s);
    c.transport.bind_temperature_new(s);
    c.transport.HORIZONTAL_FLUXES(s);
    EXPECT_EQ(run.ISEGMENT, 6);
    c.transport.VERTICAL_FLUXES(s);
    EXPECT_EQ(run.ISEGMENT, 7);
    c.transport.EXPLICIT_UPDATE(s);
    EXPECT_EQ(run.ISEGMENT, 7);
    // A branch with one active segment has no horizontal face.
    run.IUPSTREAM_SEGMENT = 6;
    s.cell.HORIZONTAL_TRANSPORT_FLUX(3, 6) = 1.5;
    c.transport.HORIZONTAL_FLUXES(s);
    EXPECT_EQ(run.ISEGMENT, 6);
    EXPECT_EQ(s.cell.HORIZONTAL_TRANSPORT_FLUX(3, 6), 1.5);
}

TEST(TransportStartUp, ZeroesTheFaceFluxAndRefusesASecondCall) {
    ModelState s;
    s.dims.NWATERBODIES = 1;
    s.dims.NBRANCHES = 1;
    s.dims.NSEGMENTS = 5;
    s.dims.NLAYERS = 4;
    LAYOUT_CONSTITUENT_SLOTS(s.dims);
    ALLOCATE_MODEL_STATE(s);
    s.cell.HORIZONTAL_TRANSPORT_FLUX.fill(3.0);
    Transport t;
    EXPECT_THROW(t.HORIZONTAL_FLUXES(s), std::logic_error);
    t.TRANSPORT(s);
    for (Real v : s.cell.HORIZONTAL_TRANSPORT_FLUX) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(t.work().TRIDIAGONAL_DIAGONAL.extent(1), 4);
    EXPECT_EQ(t.work().VERTICAL_INTERPOLATION_WEIGHT_1.extent(3), 1);
    EXPECT_THROW(t.TRANSPORT(s), ModelStop);
    // A pass with its old level unbound is refused rather than run.
    EXPECT_THROW(t.HORIZONTAL_FLUXES(s), std::logic_error);
}

}  // namespace
}  // namespace hs
