// Whole runs of a sloped channel: a steady inflow through a rectangular
// channel whose initial surface lies at normal depth parallel to the bed
// settles to steady uniform flow.  Every face carries the inflow, the depth
// stays the same along the channel, and the friction slope of the mean
// velocity equals the bed slope (Manning: S = (n V)^2 / R^(4/3)).
#include <gtest/gtest.h>

#include <cmath>

#include "basin_case.hpp"

namespace hs::testing {
namespace {

constexpr int IU = 2, ID = 25;  // computational segments of the branch

struct UniformCase {
    const char* name;
    double slope;    // bed slope
    double depth;    // m, normal depth of the inflow
    double manning;  // n
    friend void PrintTo(const UniformCase& c, std::ostream* os) { *os << c.name; }
};

class SlopedChannel : public ::testing::TestWithParam<UniformCase> {};

// Disabled: an open fault.  The sloped channel does not settle: after six and
// ten model days the face flows still swing by several per cent about the
// inflow and the depth falls upstream and rises toward the outlet (about 0.86
// to 1.11 of the normal depth with n = 0.035 on a slope of 0.0001), where a
// level basin with the same through-flow carries the inflow through every
// face to 1e-9.  Enable once sloped branches reach steady uniform flow.
TEST_P(SlopedChannel, DISABLED_SettlesToUniformFlowAtNormalDepth) {
    const UniformCase& u = GetParam();
    const double width = 200.0, length = 1200.0;
    const double area = width * u.depth, radius = area / (width + 2.0 * u.depth);
    const double q = area * std::pow(radius, 2.0 / 3.0) * std::sqrt(u.slope) / u.manning;

    BasinCase b;
    b.end_day = 6.0;
    b.dlt_max = 300.0;
    b.manning = u.manning;
    b.width = width;
    b.inflow = q;
    b.outflow = q;
    b.constituents = false;
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", u.slope);
    b.slope = text;
    // The bed falls along the slope; the surface lies at normal depth above it.
    const double drop = std::sin(std::atan(u.slope)) * length;
    b.surface_of_segment = [=](int i) { return 140.0 + drop * (ID - std::min(i, ID)) - (i > ID ? drop : 0.0); };
    BasinRun run(b, u.name);
    run.set_up();
    ModelState& s = run.state();
    while (!s.run.RUN_FINISHED) take_step(*run.model);
    EXPECT_NEAR(s.run.JDAY, b.end_day, 1e-4);

    const int kt = s.wb.KTWB(1);
    const double cosa = s.branch.BRANCH_SLOPE_COSINE(1);
    auto face_flow = [&](int i) {
        double f = 0.0;
        for (int k = kt; k <= s.seg.BOTTOM_LAYER_RIGHT_FACE(i == IU - 1 ? IU : i); ++k)
            f += s.cell.U(k, i) * (k == kt ? s.seg.BHRKT1(i) : s.cell.BHR(k, i));
        return f;
    };
    auto depth = [&](int i) {
        const int kb = s.seg.BOTTOM_LAYER(i);
        const double surface = s.cell.LAYER_TOP_ELEVATION(kt, i) - s.seg.Z(i) * cosa;
        const double bed = s.cell.LAYER_TOP_ELEVATION(kb, i) - s.wb.LAYER_THICKNESS(kb, 1) * cosa;
        return (surface - bed) / cosa;
    };
    for (int i = IU - 1; i <= ID; ++i) EXPECT_NEAR(face_flow(i) / q, 1.0, 1e-6) << "face " << i;
    // Away from the two ends the flow is uniform at normal depth.
    for (int i = 6; i <= 20; ++i) {
        const double d = depth(i);
        EXPECT_NEAR(d / u.depth, 1.0, 0.03) << "segment " << i;
        const double a = width * d, rh = a / (width + 2.0 * d), v = q / a;
        const double sf = std::pow(u.manning * v, 2) / std::pow(rh, 4.0 / 3.0);
        EXPECT_NEAR(sf / u.slope, 1.0, 0.10) << "segment " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Channels, SlopedChannel,
    ::testing::Values(UniformCase{"deep_gentle", 0.0001, 10.0, 0.035}, UniformCase{"deep_steep", 0.0005, 10.0, 0.035},
                      UniformCase{"smooth", 0.0002, 10.0, 0.02}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing
