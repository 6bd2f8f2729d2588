// Single cells whose kinetic sources are worked out by hand: nitrification
// moves ammonium to nitrate and takes its oxygen at the stated ratio, and the
// surface exchange of carbon dioxide relaxes toward saturation at the
// transfer velocity of the lake's wind formula.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics_fixture.hpp"

namespace hs {
namespace {

using testing::ColumnLayout;
using testing::KineticsCase;
using testing::PER_DAY;

// One dark cell holding only ammonium, nitrate and oxygen, no sediment and
// no surface exchange.
KineticsCase nitrifying_cell() {
    ColumnLayout g;
    g.active_layers = 1;
    g.algae = 0;
    g.cbod = 0;
    g.suspended_solids = 0;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    kc.activate({d.NH4_INDEX, d.NO3_INDEX, d.DO_INDEX});
    s.wb.SEDIMENT_ON(1) = false;
    s.wb.SRON(1) = 0.0;
    s.seg.ICE_COVERED(2) = true;
    s.seg.SEDIMENT_OXYGEN_DEMAND(2) = 0.0;
    s.wbset.NO3_SEDIMENT_UPTAKE_RATE(1) = 0.0;
    kc.fill(d.NH4_INDEX, 0.5);
    kc.fill(d.NO3_INDEX, 0.1);
    kc.fill(d.DO_INDEX, 8.0);
    return kc;
}

// The rising limb of the nitrification curve (5 and 25 deg C, 0.1 and 0.99).
double nitrification_multiplier(double t) {
    const double r = 0.1 * std::exp(std::log(0.99 * (1.0 - 0.1) / (0.1 * (1.0 - 0.99))) * (t - 5.0) / (25.0 - 5.0));
    return r / (1.0 + r - 0.1);
}

TEST(Nitrification, AmmoniumBecomesNitrateAndTakesItsOxygen) {
    for (double t : {8.0, 20.0}) {
        KineticsCase kc = nitrifying_cell();
        ModelState& s = kc.s();
        s.cell.T2(2, 2) = s.cell.TEMPERATURE(2, 2) = t;
        const auto& c = s.conc;
        const double before_nh4 = c.NH4(2, 2), before_do = c.DO(2, 2), before_no3 = c.NO3(2, 2);
        kc.step();
        const double rate = 0.12 * PER_DAY * nitrification_multiplier(t) * 0.5;  // g/m^3/s
        EXPECT_NEAR(c.NH4_KINETIC_SOURCE_SINK(2, 2), -rate, 1e-15) << t;
        EXPECT_NEAR(c.NO3_KINETIC_SOURCE_SINK(2, 2), rate, 1e-15) << t;
        EXPECT_NEAR(c.DO_KINETIC_SOURCE_SINK(2, 2), -4.57 * rate, 1e-15) << t;
        // Over the step: nitrogen kept, oxygen spent at 4.57 g per g of N.
        const double d_nh4 = c.NH4(2, 2) - before_nh4;
        EXPECT_LT(d_nh4, 0.0);
        EXPECT_NEAR(c.NO3(2, 2) - before_no3, -d_nh4, 1e-15);
        EXPECT_NEAR(c.DO(2, 2) - before_do, 4.57 * d_nh4, 1e-14);
    }
}

TEST(Nitrification, StopsWithoutOxygen) {
    KineticsCase kc = nitrifying_cell();
    ModelState& s = kc.s();
    kc.fill(s.dims.DO_INDEX, 0.05);  // below the oxygen limit of 0.1
    kc.step();
    EXPECT_EQ(s.conc.NH4_KINETIC_SOURCE_SINK(2, 2), 0.0);
}

// Carbon dioxide exchange of one surface cell at 20 deg C under an 8 m/s
// wind with lake equation 6: KL = 0.05 W^2 + 0.5 = 3.7 m/day, the carbon
// dioxide transfer velocity 0.923 KL, the saturation 0.286 exp(-0.0314 T)
// g/m^3 as C; the source is (saturation - CO2) times the velocity over the
// surface cell's thickness.
TEST(SurfaceExchange, CarbonDioxideRelaxesTowardSaturationAtTheTransferVelocity) {
    const double kl = (0.05 * 64.0 + 0.5) / 86400.0;  // m/s
    const double saturation = 0.286 * std::exp(-0.0314 * 20.0);
    struct Case {
        double surface_thickness, co2;
    } cases[] = {{1.0, 0.0}, {1.0, saturation}, {1.0, 2.0 * saturation}, {0.5, 0.0}, {0.5, 0.3 * saturation}};
    for (const Case& cs : cases) {
        ColumnLayout g;
        g.active_layers = 1;
        g.algae = 0;
        g.cbod = 0;
        g.surface_thickness = cs.surface_thickness;
        KineticsCase kc(g);
        ModelState& s = kc.s();
        s.wb.CARBONATE_EQUILIBRIUM_ON(1) = true;
        s.wb.SEDIMENT_ON(1) = false;
        s.seg.SEDIMENT_OXYGEN_DEMAND(2) = 0.0;
        s.seg.WIND_SPEED_10M(2) = 8.0;
        s.conc.DERIVED_CARBON_DIOXIDE(2, 2) = cs.co2;
        kc.activate({});
        kc.for_branch(1);
        kc.kin.TIC_KINETICS(s);
        const double expected = (saturation - cs.co2) * 0.923 * kl / cs.surface_thickness;
        EXPECT_NEAR(s.conc.TIC_KINETIC_SOURCE_SINK(2, 2), expected, 1e-15)
            << "h " << cs.surface_thickness << ", CO2 " << cs.co2;
    }
}

}  // namespace
}  // namespace hs
