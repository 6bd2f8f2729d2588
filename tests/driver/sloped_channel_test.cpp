// Whole runs of a sloped channel: a steady inflow through a rectangular
// channel whose initial surface lies at normal depth parallel to the bed
// settles to steady uniform flow.  Every face carries the inflow, the depth
// is the normal depth of the model's own friction law, and after the spin-up
// no step is rejected, whether the longest timestep allowed lies below or
// above the limit A / (F P |U|) of an explicit bed friction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int IU = 2, ID = 25;  // computational segments of the branch

struct Channel {
    const char* name;
    double slope;    // bed slope
    double depth;    // m, Manning normal depth of the inflow (sets the inflow)
    double manning;  // n
};

struct UniformCase {
    Channel channel;
    double layer_thickness;  // m
    double dlt_max;          // s
    friend void PrintTo(const UniformCase& c, std::ostream* os) {
        *os << c.channel.name << " with layers of " << c.layer_thickness << " m, at most " << c.dlt_max << " s";
    }
};

class SlopedChannel : public ::testing::TestWithParam<UniformCase> {};

// Depth of the water over the bed of segment i, normal to the bed.
double water_depth(ModelState& s, int i) {
    const int kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
    const double cosa = s.branch.BRANCH_SLOPE_COSINE(1);
    const double surface = s.cell.LAYER_TOP_ELEVATION(kt, i) - s.seg.Z(i) * cosa;
    const double bed = s.cell.LAYER_TOP_ELEVATION(kb, i) - s.wb.LAYER_THICKNESS(kb, 1) * cosa;
    return (surface - bed) / cosa;
}

// The normal depth of the model's friction law for the flow q: the depth at
// which the bed friction of the layers, F P U^2 with F = g n^2 / R^(1/3) on
// each layer's radius R and perimeter P, balances the weight along the slope
// g S A rho / 1000.  The layer velocities keep the shape of the settled
// profile `shape` (U_k over the mean velocity, from the top layer down).
double model_normal_depth(double q, double width, double h, double n, double slope, double rho,
                          const std::vector<double>& shape) {
    const int layers = static_cast<int>(shape.size());
    auto imbalance = [&](double d) {
        const double v = q / (width * d), hs = d - h * (layers - 1);  // surface cell thickness
        double friction = 0.0;
        for (int k = 0; k < layers; ++k) {
            const double hk = k == 0 ? hs : h;
            const bool bottom = k == layers - 1;
            const double p = bottom ? 2.0 * hk + width : 2.0 * hk;
            const double u = shape[k] * v;
            friction += 9.81 * n * n / std::cbrt(width * hk / p) * p * u * u;
        }
        return friction - 9.81 * std::sin(std::atan(slope)) * width * d * rho / 1000.0;
    };
    // The surface cell (which may reach above the top of its layer) keeps its layers.
    double lo = h * (layers - 1) + 0.01 * h, hi = h * (layers + 3);
    for (int it = 0; it < 100; ++it) {
        const double mid = 0.5 * (lo + hi);
        (imbalance(mid) > 0.0 ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

double face_flow(ModelState& s, int i) {
    const int kt = s.wb.KTWB(1);
    double f = 0.0;
    for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i == IU - 1 ? IU : i); ++k)
        f += s.cell.U(k, i) * (k == kt ? s.seg.BHRKT1(i) : s.cell.BHR(k, i));
    return f;
}

// A run of the channel with the inflow q, its surface at first `depth` above
// the bed everywhere; `rejected` counts the rejected steps after day 2.
std::unique_ptr<BasinRun> run_channel(const UniformCase& c, double q, double depth, double end_day, double dlt_max,
                                      int& rejected) {
    const Channel& u = c.channel;
    const double length = 1200.0, h = c.layer_thickness;
    BasinCase b;
    b.end_day = end_day;
    b.dlt_max = dlt_max;
    b.manning = u.manning;
    b.width = 200.0;
    b.inflow = q;
    b.outflow = q;
    b.constituents = false;
    // A river's inflow enters over the whole column, not as a jet in the
    // layer of its density.
    b.inflow_density_placement = false;
    // The bed at 130 m at the outlet, under a grid reaching 4 m above the
    // initial surface.
    const int kb = 1 + static_cast<int>(std::lround(14.0 / h));
    b.nlayers = kb + 1 + static_cast<int>(std::lround(1.0 / h));
    b.layer_thickness = h;
    b.bottom_elevation = 130.0 - h * (b.nlayers - 1 - kb);
    b.bottom_layer = [=](int) { return kb; };
    b.outlet_elevation = 130.0 + 0.5 * depth;
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", u.slope);
    b.slope = text;
    // The bed falls along the slope; the surface lies parallel to it.
    const double drop = std::sin(std::atan(u.slope)) * length;
    b.surface_of_segment = [=](int i) { return 130.0 + depth + drop * (ID - std::min(i, ID)) - (i > ID ? drop : 0.0); };
    auto run = std::make_unique<BasinRun>(b, std::string("sloped_") + u.name);
    run->set_up();
    ModelState& s = run->state();
    rejected = 0;
    while (!s.run.RUN_FINISHED) {
        const int nv = take_step(*run->model);
        if (s.run.JDAY > 2.0) rejected += nv;
    }
    EXPECT_NEAR(s.run.JDAY, end_day, 1e-4);
    return run;
}

// The layer velocities of the middle face over their mean, from the top down.
std::vector<double> profile_shape(ModelState& s) {
    const int mid = 13, kt = s.wb.KTWB(1);
    const double v = face_flow(s, mid) / (200.0 * 0.5 * (water_depth(s, mid) + water_depth(s, mid + 1)));
    std::vector<double> shape;
    for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(mid); ++k) shape.push_back(s.cell.U(k, mid) / v);
    return shape;
}

TEST_P(SlopedChannel, SettlesToUniformFlowAtNormalDepth) {
    const UniformCase& c = GetParam();
    const Channel& u = c.channel;
    const double width = 200.0, h = c.layer_thickness;
    const double area = width * u.depth, radius = area / (width + 2.0 * u.depth);
    const double q = area * std::pow(radius, 2.0 / 3.0) * std::sqrt(u.slope) / u.manning;
    const double rho = 1000.2;  // kg/m^3, at 4 deg C with 300 g/m^3 of dissolved solids

    // The channel holds the volume it starts with: to settle at normal depth
    // it must start there.  A first run at Manning's depth gives the shape of
    // the settled profile, and with it the normal depth of the model's law.
    int rejected = 0;
    const double start = [&] {
        auto spin_up = run_channel(c, q, u.depth, 2.0, 300.0, rejected);
        return model_normal_depth(q, width, h, u.manning, u.slope, rho, profile_shape(spin_up->state()));
    }();
    auto run = run_channel(c, q, start, 3.0, c.dlt_max, rejected);
    ModelState& s = run->state();
    EXPECT_EQ(rejected, 0);

    for (int i = IU - 1; i <= ID; ++i) EXPECT_NEAR(face_flow(s, i) / q, 1.0, 0.01) << "face " << i;
    // Away from the two ends the flow is uniform at the model's normal depth.
    const double dn = start;
    for (int i = 6; i <= 20; ++i) EXPECT_NEAR(water_depth(s, i) / dn, 1.0, 0.03) << "segment " << i;
}

constexpr Channel DEEP_GENTLE{"deep_gentle", 0.0001, 10.0, 0.035};
constexpr Channel DEEP_STEEP{"deep_steep", 0.0005, 10.0, 0.035};
constexpr double THIN = 0.5;  // m, layer thickness
constexpr Channel SMOOTH{"smooth", 0.0002, 10.0, 0.02};

// The explicit friction limit of the bottom layer lies near 160 s for the
// deep, gentle channel with layers of 1.5 m and falls with thinner layers
// and faster flow; 30 s is below it in every case, 300 s well above.
auto case_name = [](const auto& info) {
    const UniformCase& c = info.param;
    return std::string(c.channel.name) + (c.layer_thickness < 1.2 ? "_thin" : "_thick") + "_dlt" +
           std::to_string(static_cast<int>(c.dlt_max));
};

// The explicit friction limit A / (F P |U|) of the bottom layer lies near
// 160 s for the deep, gentle channel with layers of 1.5 m and falls with
// thinner layers and faster flow; 30 s is below it in every case, 300 s
// above it.
INSTANTIATE_TEST_SUITE_P(
    Channels, SlopedChannel,
    ::testing::Values(UniformCase{DEEP_GENTLE, 1.5, 30.0}, UniformCase{DEEP_GENTLE, 1.5, 300.0},
                      UniformCase{DEEP_GENTLE, THIN, 30.0}, UniformCase{DEEP_GENTLE, THIN, 300.0},
                      UniformCase{DEEP_STEEP, 1.5, 30.0}, UniformCase{DEEP_STEEP, 1.5, 300.0},
                      UniformCase{DEEP_STEEP, THIN, 30.0}, UniformCase{DEEP_STEEP, THIN, 300.0},
                      UniformCase{SMOOTH, 1.5, 30.0}, UniformCase{SMOOTH, 1.5, 300.0}, UniformCase{SMOOTH, THIN, 30.0},
                      UniformCase{SMOOTH, THIN, 300.0}),
    case_name);

// A river whose downstream end is an external head at the normal depth,
// from rest at that depth: the inflow runs through every face at the timestep
// the stability scan picks, and the water stands at the normal depth of the
// model's friction law.  The head end leaves the face flows free, so that a
// swing of the depth-mean flow from one step to the next (an explicit bed
// friction in the surface solution, or a viscosity that feeds on the last
// step's shear) would show at every face.
struct HeadCase {
    const char* name;
    double slope;            // bed slope
    double depth;            // m, Manning normal depth of the inflow (sets the inflow)
    double manning;          // n
    double layer_thickness;  // m
    double width;            // m
    double dlt_max;          // s
    friend void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }
};

class RiverToHead : public ::testing::TestWithParam<HeadCase> {};

std::unique_ptr<BasinRun> run_to_head(const HeadCase& c, double q, double depth, double end_day, int& steps,
                                      int& rejected) {
    const double length = 1200.0, h = c.layer_thickness;
    BasinCase b;
    b.end_day = end_day;
    b.dlt_max = c.dlt_max;
    b.manning = c.manning;
    b.width = c.width;
    b.inflow = q;
    b.constituents = false;
    b.inflow_density_placement = false;
    const int kb = 1 + static_cast<int>(std::lround(14.0 / h));
    b.nlayers = kb + 1 + static_cast<int>(std::lround(1.0 / h));
    b.layer_thickness = h;
    b.bottom_elevation = 130.0 - h * (b.nlayers - 1 - kb);
    b.bottom_layer = [=](int) { return kb; };
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", c.slope);
    b.slope = text;
    const double drop = std::sin(std::atan(c.slope)) * length;
    b.surface_of_segment = [=](int i) { return 130.0 + depth + drop * (ID - std::min(i, ID)) - (i > ID ? drop : 0.0); };
    // The surface at the downstream face of the last segment.
    b.downstream_head = 130.0 + depth - 0.5 * drop;
    auto run = std::make_unique<BasinRun>(b, std::string("head_") + c.name);
    run->set_up();
    ModelState& s = run->state();
    EXPECT_TRUE(s.branch.DOWNSTREAM_EXTERNAL_HEAD(1));
    steps = rejected = 0;
    while (!s.run.RUN_FINISHED) {
        const int nv = take_step(*run->model);
        if (s.run.JDAY > 1.5) {
            rejected += nv;
            ++steps;
        }
    }
    EXPECT_NEAR(s.run.JDAY, end_day, 1e-4);
    return run;
}

TEST_P(RiverToHead, RunsAtItsUniformFlowAndNormalDepth) {
    const HeadCase& c = GetParam();
    const double area = c.width * c.depth, radius = area / (c.width + 2.0 * c.depth);
    const double q = area * std::pow(radius, 2.0 / 3.0) * std::sqrt(c.slope) / c.manning;
    const double rho = 1000.2;
    int steps = 0, rejected = 0;
    // A first run at Manning's depth gives the settled profile's shape, and
    // with it the normal depth of the model's own law.
    const double dn = [&] {
        auto spin_up = run_to_head(c, q, c.depth, 2.0, steps, rejected);
        ModelState& s = spin_up->state();
        const int mid = 13, kt = s.wb.KTWB(1);
        const double v = face_flow(s, mid) / (c.width * 0.5 * (water_depth(s, mid) + water_depth(s, mid + 1)));
        std::vector<double> shape;
        for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(mid); ++k) shape.push_back(s.cell.U(k, mid) / v);
        return model_normal_depth(q, c.width, c.layer_thickness, c.manning, c.slope, rho, shape);
    }();
    auto run = run_to_head(c, q, dn, 3.0, steps, rejected);
    ModelState& s = run->state();
    // Over the last day and a half: a handful of rejected steps at most.
    EXPECT_LE(rejected, 5) << steps << " steps";
    double lowest = 1e30, highest = -1e30;
    for (int i = IU - 1; i <= ID; ++i) {
        const double f = face_flow(s, i) / q;
        lowest = std::min(lowest, f);
        highest = std::max(highest, f);
        EXPECT_NEAR(f, 1.0, 0.01) << "face " << i;
    }
    // Away from the two ends (the head face has no bed friction of its own,
    // and the last few segments draw down towards it).
    for (int i = 6; i <= 20; ++i) EXPECT_NEAR(water_depth(s, i) / dn, 1.0, 0.03) << "segment " << i;
    // The step before the last carries the same flows: no two-step swing.
    std::vector<double> before;
    for (int i = IU - 1; i <= ID; ++i) before.push_back(face_flow(s, i));
    take_step(*run->model);
    for (int i = IU - 1; i <= ID; ++i)
        EXPECT_NEAR(face_flow(s, i) / before[static_cast<std::size_t>(i - IU + 1)], 1.0, 0.002) << "face " << i;
    ::testing::Test::RecordProperty("face_flow_range", std::to_string(lowest) + " .. " + std::to_string(highest));
    ::testing::Test::RecordProperty("steps_and_rejected", std::to_string(steps) + " / " + std::to_string(rejected));
}

// Deep and shallow channels, gentle and steep, on layers of 0.5 and 1.5 m,
// with the stability scan free to go up to 300 or 600 s.
INSTANTIATE_TEST_SUITE_P(
    Channels, RiverToHead,
    ::testing::Values(HeadCase{"river_3m", 0.0005, 3.3, 0.03, 0.5, 100.0, 300.0},
                      HeadCase{"shallow_2_5m", 0.0005, 2.5, 0.03, 0.5, 100.0, 300.0},
                      HeadCase{"shallow_steep_5_5m", 0.001, 5.5, 0.03, 0.5, 100.0, 300.0},
                      HeadCase{"gentle_4m", 0.0002, 4.0, 0.03, 0.5, 100.0, 600.0},
                      HeadCase{"deep_10m", 0.0002, 10.0, 0.035, 1.5, 200.0, 600.0}),
    [](const auto& info) { return std::string(info.param.name); });

// A level channel in steady through-flow: the surface falls along it at the
// friction slope of the model's law, g (rho/1000) A dEta/dx = sum over the
// layers of F P U^2, F = g n^2 / R^(1/3) on each layer's radius and
// perimeter, with the layer velocities of the run.
struct LevelCase {
    double layer_thickness;  // m
    double manning;          // n
    friend void PrintTo(const LevelCase& c, std::ostream* os) {
        *os << "layers of " << c.layer_thickness << " m, n " << c.manning;
    }
};

class LevelChannel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LevelChannel, SurfaceFallsAtTheFrictionSlope) {
    const LevelCase& c = GetParam();
    const double width = 200.0, h = c.layer_thickness, q = 1500.0;
    BasinCase b;
    b.end_day = 4.0;
    b.dlt_max = 300.0;
    b.manning = c.manning;
    b.width = width;
    b.inflow = q;
    b.outflow = q;
    b.constituents = false;
    b.inflow_density_placement = false;
    const int kb = 1 + static_cast<int>(std::lround(14.0 / h));
    b.nlayers = kb + 1 + static_cast<int>(std::lround(1.0 / h));
    b.layer_thickness = h;
    b.bottom_elevation = 130.0 - h * (b.nlayers - 1 - kb);
    b.bottom_layer = [=](int) { return kb; };
    b.outlet_elevation = 135.0;
    BasinRun run(b, "level_channel");
    run.set_up();
    ModelState& s = run.state();
    while (!s.run.RUN_FINISHED) take_step(*run.model);
    EXPECT_NEAR(s.run.JDAY, b.end_day, 1e-4);
    for (int i = IU - 1; i <= ID; ++i) EXPECT_NEAR(face_flow(s, i) / q, 1.0, 1e-6) << "face " << i;

    // Least-squares slope of the surface over the inner segments.
    const int kt = s.wb.KTWB(1);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int i = 6; i <= 20; ++i, ++n) {
        const double x = (i - IU) * 1200.0, y = s.cell.LAYER_TOP_ELEVATION(kt, i) - s.seg.Z(i);
        sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double surface_slope = -(n * sxy - sx * sy) / (n * sxx - sx * sx);

    // Friction at the middle face, from its own layer velocities.
    const int mid = 13;
    const double d = 0.5 * (water_depth(s, mid) + water_depth(s, mid + 1));
    const double hs = d - h * (kb - kt);  // the surface cell
    double friction = 0.0;
    for (int k = kt; k <= kb; ++k) {
        const double hk = k == kt ? hs : h;
        const double p = k == kb ? 2.0 * hk + width : 2.0 * hk;
        const double u = s.cell.U(k, mid);
        friction += 9.81 * c.manning * c.manning / std::cbrt(width * hk / p) * p * u * u;
    }
    const double rho = s.cell.WATER_DENSITY(kb, mid);
    const double friction_slope = friction / (9.81 * rho / 1000.0 * width * d);
    EXPECT_GT(surface_slope, 0.0);
    EXPECT_NEAR(surface_slope / friction_slope, 1.0, 0.02)
        << "surface slope " << surface_slope << ", friction slope " << friction_slope;
}

INSTANTIATE_TEST_SUITE_P(Channels, LevelChannel,
                         ::testing::Values(LevelCase{1.5, 0.035}, LevelCase{0.5, 0.035}, LevelCase{1.5, 0.02}),
                         [](const auto& info) {
                             const LevelCase& c = info.param;
                             return std::string(c.layer_thickness < 1.0 ? "thin" : "thick") + "_n" +
                                    std::to_string(static_cast<int>(std::lround(c.manning * 1000)));
                         });

}  // namespace
}  // namespace hs::testing
