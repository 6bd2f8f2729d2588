// A lock exchange in a closed level basin: cold water on the downstream half,
// warm on the upstream half.  In the first step the shear between layers at
// the lock is the baroclinic pressure gradient alone, g (drho / rho) dz / dx
// times the timestep; then the dense water runs upstream along the bed and
// the light water downstream at the surface, the front moving upstream
// steadily, while the mean level stays where it was.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "basin_case.hpp"
#include "boundary/surface_heat.hpp"

namespace hs::testing {
namespace {

constexpr int IU = 2, ID = 25, LOCK = 13;  // the lock is the right face of segment 13
constexpr double WARM = 20.0, COLD = 4.0;  // deg C

// Density of water at temperature t in the basin's waterbody (the density
// reads its salt or fresh water from the current waterbody).
double density(ModelState& s, double t) {
    s.run.IWATERBODY = 1;
    return DENSITY(s, t, 0.0, 0.0);
}

double mean_level(ModelState& s) {
    double sum = 0.0;
    for (int i = IU; i <= ID; ++i)
        sum += s.cell.LAYER_TOP_ELEVATION(s.wb.KTWB(1), i) - s.seg.Z(i) * s.branch.BRANCH_SLOPE_COSINE(1);
    return sum / (ID - IU + 1);
}

// Distance (m) from the upstream end of the branch to where the bottom water
// reaches the temperature midway between the two, searched from upstream.
double front_position(ModelState& s) {
    const double mid = 0.5 * (WARM + COLD);
    for (int i = IU; i < ID; ++i) {
        const int kb = s.seg.BOTTOM_LAYER(i);
        const double a = s.cell.T2(kb, i), b = s.cell.T2(kb, i + 1);
        if (a > mid && b <= mid) return ((i - IU) + 0.5 + (a - mid) / (a - b)) * 1200.0;
    }
    return 0.0;
}

struct Lock {
    BasinRun run;
    explicit Lock(const char* name) : run(basin(), name) {
        run.set_up();
        ModelState& s = run.state();
        auto& c = s.cell;
        for (int i = 1; i <= s.dims.NSEGMENTS; ++i)
            for (int k = 1; k <= s.dims.NLAYERS; ++k) {
                const double t = i <= LOCK ? WARM : COLD;
                c.TEMPERATURE(k, i) = c.T2(k, i) = t;
                c.WATER_DENSITY(k, i) = density(s, t);
            }
    }
    static BasinCase basin() {
        BasinCase b;
        b.end_day = 1.5;
        b.dlt_max = 60.0;
        b.constituents = false;
        return b;
    }
};

TEST(LockExchange, FirstStepShearIsTheBaroclinicPressureGradient) {
    Lock lock("lock_first_step");
    ModelState& s = lock.run.state();
    take_step(*lock.run.model);
    const double dlt = s.run.CLOCK_SECONDS - 86400.0;
    const double drho = density(s, COLD) - density(s, WARM);
    const int kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER_RIGHT_FACE(LOCK);
    ASSERT_GE(kb - kt, 4);
    // Between two layers below the surface layer, 1.5 m apart: the pressure
    // difference across the lock grows by g drho dz per layer down.
    const double expected = -dlt * 9.81 * drho * 1.5 / (1000.0 * 1200.0);
    for (int k = kt + 2; k <= kb; ++k)
        EXPECT_NEAR((s.cell.U(k, LOCK) - s.cell.U(k - 1, LOCK)) / expected, 1.0, 1e-3) << "layer " << k;
}

// The surface solution and the velocities it leads to agree: each segment's
// change of level over the first step is what the new face flows bring in.
TEST(LockExchange, LevelChangesMatchTheFaceFlowsOfTheFirstStep) {
    Lock lock("lock_continuity");
    ModelState& s = lock.run.state();
    std::vector<double> z0(s.dims.NSEGMENTS + 1);
    for (int i = 1; i <= s.dims.NSEGMENTS; ++i) z0[i] = s.seg.Z(i);
    take_step(*lock.run.model);
    const double dlt = s.run.CLOCK_SECONDS - 86400.0;
    const int kt = s.wb.KTWB(1);
    auto face_flow = [&](int i) {
        if (i < IU || i >= ID) return 0.0;
        double q = s.cell.U(kt, i) * s.seg.BHRKT1(i);
        for (int k = kt + 1; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i); ++k) q += s.cell.U(k, i) * s.cell.BHR(k, i);
        return q;
    };
    double largest = 0.0;
    for (int i = IU; i <= ID; ++i) largest = std::max(largest, std::fabs(face_flow(i)) * dlt);
    ASSERT_GT(largest, 100.0);  // m^3: the lock moves water
    for (int i = IU; i <= ID; ++i) {
        const double rise = (z0[i] - s.seg.Z(i)) * 200.0 * 1200.0;  // m^3
        const double brought = (face_flow(i - 1) - face_flow(i)) * dlt;
        EXPECT_NEAR(rise, brought, 1e-10 * largest) << "segment " << i;
    }
}

TEST(LockExchange, DenseWaterRunsUpstreamUnderTheLightAndTheMeanLevelStays) {
    Lock lock("lock_exchange");
    ModelState& s = lock.run.state();
    auto& c = s.cell;
    const double level = mean_level(s);
    const double g_reduced = 9.81 * (density(s, COLD) - density(s, WARM)) / 1000.0;
    const double inviscid = 0.5 * std::sqrt(g_reduced * 10.0);  // m/s, about 0.21

    std::vector<double> x;
    for (int h = 2; h <= 12; h += 2) {
        while (s.run.JDAY < 1.0 + h / 24.0) take_step(*lock.run.model);
        x.push_back(front_position(s));
    }
    // The front leaves the lock upstream and keeps going: every two hours
    // further than the last.  Viscosity and the spread of the front over a
    // few 1200 m segments hold it well below the inviscid speed.
    for (std::size_t n = 1; n < x.size(); ++n) EXPECT_LT(x[n], x[n - 1] - 100.0) << "interval " << n;
    const double speed = (x.front() - x.back()) / (10.0 * 3600.0);
    EXPECT_GT(speed, 0.1 * inviscid);
    EXPECT_LT(speed, inviscid);

    const int kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER_RIGHT_FACE(LOCK);
    EXPECT_LT(c.U(kb, LOCK), 0.0);
    EXPECT_GT(c.U(kt, LOCK), 0.0);
    EXPECT_NEAR(mean_level(s), level, 1e-9);
}

}  // namespace
}  // namespace hs::testing
