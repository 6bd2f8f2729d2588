// Selective withdrawal: the layer flows of an outlet sum to its flow, stay
// within one band around the outlet, and a layer whose density differs from
// the outlet's by more than the zone's edge draws no water.
#include <gtest/gtest.h>

#include <cmath>

#include "../driver/basin_case.hpp"
#include "structures/selective_withdrawal.hpp"

namespace hs::testing {
namespace {

constexpr int ID = 25;  // the dam segment, where the outlet is

class SelectiveWithdrawal : public ::testing::Test {
protected:
    BasinRun run{BasinCase{}, "withdrawal"};
    ModelState* s = nullptr;
    int KT = 0, KB = 0;
    void SetUp() override {
        run.set_up();
        s = &run.state();
        KT = s->wb.KTWB(1);
        KB = s->seg.BOTTOM_LAYER(ID);
        s->run.IWATERBODY = 1;
        s->run.IBRANCH = 1;
        s->run.IDOWNSTREAM_SEGMENT = ID;
        s->run.KT = KT;
        ASSERT_GE(KB - KT, 4);
    }
    void density(const std::function<double(int)>& rho) {
        for (int k = 1; k <= s->dims.NLAYERS; ++k) s->cell.WATER_DENSITY(k, ID) = rho(k);
    }
    // Layer flows of outlet 1 for flow q at elevation e.
    std::vector<double> spread(double q, double e, bool point) {
        s->rel.QSTR(1, 1) = q;
        s->rel.STRUCTURE_ELEVATION(1, 1) = e;
        s->rel.STRUCTURE_POINT_SINK(1, 1) = point;
        s->rel.STRUCTURE_WIDTH(1, 1) = 30.0;
        s->rel.STRUCTURE_TOP_LAYER_LIMIT(1, 1) = 2;
        s->rel.STRUCTURE_BOTTOM_LAYER_LIMIT(1, 1) = s->dims.NLAYERS - 1;
        for (int k = 1; k <= s->dims.NLAYERS; ++k) s->branch.QOUT(k, 1) = 0.0;
        OUTLET_LAYER_FLOWS(*s, 1);
        std::vector<double> f(s->dims.NLAYERS + 1, 0.0);
        for (int k = 1; k <= s->dims.NLAYERS; ++k) {
            f[k] = s->rel.STRUCTURE_LAYER_FLOW(k);
            EXPECT_EQ(s->branch.QOUT(k, 1), f[k]) << "layer " << k;
        }
        return f;
    }
    double elevation(int k) { return s->cell.LAYER_TOP_ELEVATION(k, ID); }
};

TEST_F(SelectiveWithdrawal, SharesSumToTheFlowInOneBandAroundTheOutlet) {
    density([](int k) { return 999.0 + 0.08 * k; });
    const struct {
        double q;
        int layer;     // outlet in the middle of this layer below KT
        bool point;
    } cases[] = {{1.0, 1, true}, {50.0, 2, true}, {500.0, 3, true}, {5.0, 2, false}, {200.0, 4, false},
                 {0.5, 0, true}};
    for (const auto& c : cases) {
        const int k0 = KT + c.layer;
        const auto f = spread(c.q, 0.5 * (elevation(k0) + elevation(k0 + 1)), c.point);
        double sum = 0.0;
        int first = 0, last = 0;
        for (int k = 1; k <= s->dims.NLAYERS; ++k) {
            EXPECT_GE(f[k], 0.0) << "layer " << k;
            if (f[k] > 0.0) {
                if (!first) first = k;
                last = k;
            }
            sum += f[k];
        }
        EXPECT_NEAR(sum / c.q, 1.0, 1e-12) << "q " << c.q;
        EXPECT_GE(first, KT);
        EXPECT_LE(last, KB);
        EXPECT_GT(f[k0], 0.0) << "the outlet's own layer draws";
        for (int k = first; k <= last; ++k) EXPECT_GT(f[k], 0.0) << "band broken at layer " << k;
    }
}

TEST_F(SelectiveWithdrawal, NoLayerBeyondTheZoneEdgeDrawsWater) {
    // A dense layer right under the outlet, lighter water below it: the
    // zone reaches past the dense layer, whose density difference exceeds
    // the zone's edge.
    const int k0 = KT + 2;
    density([&](int k) { return k == k0 + 1 ? 1002.0 : (k > k0 + 1 ? 1000.5 : 1000.0); });
    const auto f = spread(5.0, elevation(k0 + 1) + 0.01, true);
    double sum = 0.0;
    for (int k = 1; k <= s->dims.NLAYERS; ++k) sum += f[k];
    EXPECT_NEAR(sum, 5.0, 5e-12);
    EXPECT_EQ(f[k0 + 1], 0.0);
    EXPECT_GT(f[k0 + 2], 0.0);
    EXPECT_GT(f[k0], f[k0 + 2]);
}

TEST_F(SelectiveWithdrawal, OneActiveLayerTakesTheWholeFlow) {
    density([](int) { return 1000.0; });
    s->seg.BOTTOM_LAYER(ID) = KT;
    const auto f = spread(7.0, elevation(KT + 1) - 3.0, true);
    EXPECT_EQ(f[KT], 7.0);
}

}  // namespace
}  // namespace hs::testing

namespace hs::testing {
namespace {

// A deep column (20 layers of 1.5 m) with a linear density gradient G: the
// buoyancy frequency N = sqrt(g G / rho) is the same everywhere, so a point
// sink draws from (c Q / N)^(1/3) above and below the outlet and a line sink
// of width W from sqrt(2 c Q / (N W)), c being 2 within a tenth of the
// column's height from its top or bottom and 1 between.  The zone's top is the
// layer that holds its upper edge, its bottom the first layer whose top lies
// below its lower edge.
struct ZoneCase {
    const char* name;
    int layer;   // the outlet at the centre of layer KT + layer
    double q;    // m^3/s
    bool point;
    friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
};

class WithdrawalZone : public ::testing::TestWithParam<ZoneCase> {};

TEST_P(WithdrawalZone, ExtentFollowsTheSinkLaw) {
    const ZoneCase& zc = GetParam();
    BasinCase b;
    b.bottom_layer = [](int) { return 25; };
    BasinRun run(b, std::string("withdrawal_zone_") + zc.name);
    run.set_up();
    ModelState& s = run.state();
    const int KT = s.wb.KTWB(1), KB = s.seg.BOTTOM_LAYER(ID);
    s.run.IWATERBODY = 1;
    s.run.IBRANCH = 1;
    s.run.IDOWNSTREAM_SEGMENT = ID;
    s.run.KT = KT;
    const double G = 0.05 / 1.5, rho0 = 999.0;  // kg/m^3 per m
    for (int k = 1; k <= s.dims.NLAYERS; ++k) s.cell.WATER_DENSITY(k, ID) = rho0 + 0.05 * (k - KT);
    auto top = [&](int k) { return s.cell.LAYER_TOP_ELEVATION(k, ID); };
    const int k0 = KT + zc.layer;
    const double e = 0.5 * (top(k0) + top(k0 + 1));
    const double width = 30.0;
    s.rel.QSTR(1, 1) = zc.q;
    s.rel.STRUCTURE_ELEVATION(1, 1) = e;
    s.rel.STRUCTURE_POINT_SINK(1, 1) = zc.point;
    s.rel.STRUCTURE_WIDTH(1, 1) = width;
    s.rel.STRUCTURE_TOP_LAYER_LIMIT(1, 1) = 2;
    s.rel.STRUCTURE_BOTTOM_LAYER_LIMIT(1, 1) = s.dims.NLAYERS - 1;
    for (int k = 1; k <= s.dims.NLAYERS; ++k) s.branch.QOUT(k, 1) = 0.0;
    OUTLET_LAYER_FLOWS(s, 1);

    const double surface = top(KT) - s.seg.Z(ID);
    const double r = (e - top(KB)) / (surface - top(KB));
    const double c = r < 0.1 || r > 0.9 ? 2.0 : 1.0;
    const double n = std::sqrt(9.81 * G / rho0);
    const double d = zc.point ? std::pow(c * zc.q / n, 1.0 / 3.0) : std::sqrt(2.0 * c * zc.q / (n * width));
    // The layer that holds an elevation, and the case's margin to its faces
    // (the law's buoyancy frequency is taken between layer centres, a few per
    // cent off the analytic one).
    auto layer_of = [&](double z) {
        int k = KT;
        while (k < KB && top(k + 1) > z) ++k;
        return k;
    };
    const double upper = e + d, lower = e - d;
    int kt = upper >= surface ? KT : layer_of(upper);
    int kb = lower <= top(KB + 1) ? KB : std::min(layer_of(lower) + 1, KB);
    for (double z : {upper, lower}) {
        if (z < surface && z > top(KB + 1)) {
            ASSERT_GT(std::min(top(layer_of(z)) - z, z - top(layer_of(z) + 1)), 0.15) << zc.name << ": edge at a face";
        }
    }

    // The layers share the flow by 1 - x^2, x their density difference from
    // the outlet's over the larger of the differences at the zone's two
    // edges (an edge beyond the surface or the bed extrapolated to it): the
    // edge layer with the larger difference draws nothing.
    auto rho = [&](int k) { return s.cell.WATER_DENSITY(k, ID); };
    const double drt = upper >= surface ? (rho(k0) - rho(KT)) * d / (surface - e) : rho(k0) - rho(kt);
    const double drb = lower <= top(KB + 1) ? (rho(kb) - rho(k0)) * d / (e - top(KB + 1)) : rho(kb) - rho(k0);
    const int first = drt >= drb ? kt + 1 : kt, last = drb >= drt ? kb - 1 : kb;

    int drawn_first = 0, drawn_last = 0;
    for (int k = 1; k <= s.dims.NLAYERS; ++k)
        if (s.rel.STRUCTURE_LAYER_FLOW(k) > 0.0) {
            if (!drawn_first) drawn_first = k;
            drawn_last = k;
        }
    EXPECT_EQ(drawn_first, first) << zc.name << ", zone height " << d << " m";
    EXPECT_EQ(drawn_last, last) << zc.name << ", zone height " << d << " m";
    // Per unit face area the outlet's own layer draws the most.
    auto per_area = [&](int k) {
        return s.rel.STRUCTURE_LAYER_FLOW(k) / (k == KT ? s.seg.BHRKT1_OLD(ID) : s.cell.BHR(k, ID));
    };
    for (int k = first; k <= last; ++k) EXPECT_LE(per_area(k), per_area(k0)) << zc.name << ", layer " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Outlets, WithdrawalZone,
    ::testing::Values(ZoneCase{"point_middle_small", 9, 0.3, true}, ZoneCase{"point_middle_large", 9, 12.0, true},
                      ZoneCase{"point_near_top", 1, 2.0, true}, ZoneCase{"point_near_bottom", 18, 2.0, true},
                      // In the surface layer, within the top tenth of the column
                      // (as the one above near the bottom lies within its bottom
                      // tenth), with a zone whose lower edge lies in another layer
                      // than it would with the coefficient 1.
                      ZoneCase{"point_in_the_top_tenth", 0, 0.145, true},
                      ZoneCase{"line_in_the_top_tenth", 0, 0.86, false},
                      ZoneCase{"line_middle", 9, 3.0, false}, ZoneCase{"line_middle_large", 9, 30.0, false},
                      ZoneCase{"line_near_bottom", 18, 3.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hs::testing
