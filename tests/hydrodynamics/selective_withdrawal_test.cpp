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
