// The kinetics of whole columns: mass conservation of a closed dark column,
// algal growth under saturating light and in the dark, and the geometry of
// the sediment floor, settling and surface exchange.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kinetics/kinetics.hpp"
#include "kinetics_fixture.hpp"

namespace hs {
namespace {

using testing::ColumnLayout;
using testing::KineticsCase;
using testing::PER_DAY;

// A closed column: no light, no zero-order demand, the surface gas exchange
// off (ice), the stoichiometry of algae and organic matter alike.  Settling is
// on.  Without the sediment compartment what settles out of the bottom cell is
// counted apart.  With it, everything that settles stays in the column: the
// particulate organic matter decays at the sediment's own rate (so it enters
// the sediment unweighted), phosphate does not sorb (sorbed phosphate settles
// onto the bed, not into the compartment) and the sediment takes up no
// nitrate.
struct ClosedColumn {
    KineticsCase kc;
    bool sediment = false;
    Real settled_p = 0.0, settled_n = 0.0, settled_c = 0.0;  // g

    static ColumnLayout layout() {
        ColumnLayout g;
        g.active_layers = 4;
        g.surface_thickness = 0.3;  // a thin surface layer above 1 m layers
        return g;
    }

    explicit ClosedColumn(const ColumnLayout& g = layout(), bool with_sediment = false)
        : kc(g), sediment(with_sediment) {
        ModelState& s = kc.s();
        kc.activate_all();
        s.wb.CARBONATE_EQUILIBRIUM_ON(1) = true;
        s.wb.SEDIMENT_ON(1) = sediment;
        if (sediment) {
            s.wbset.LPOM_DECAY_RATE(1) = s.wbset.SEDIMENT_DECAY_RATE(1);
            s.wbset.RPOM_DECAY_RATE(1) = s.wbset.SEDIMENT_DECAY_RATE(1);
            s.wbset.PO4_PARTITION_COEFFICIENT(1) = 0.0;
            for (int k = kc.kt(); k <= kc.kb(); ++k) s.cell.SEDIMENT(k, 2) = 0.5 + 0.25 * k;
        }
        s.wb.SRON(1) = 0.0;
        s.seg.ICE_COVERED(2) = true;
        s.seg.SEDIMENT_OXYGEN_DEMAND(2) = 0.0;
        s.wbset.NO3_SEDIMENT_UPTAKE_RATE(1) = 0.0;
        s.param.CBOD_PHOSPHORUS_FRACTION(1) = 0.004;
        const Dimensions& d = s.dims;
        kc.fill(1, 100.0);
        kc.fill(d.SUSPENDED_SOLIDS_FIRST_INDEX, 10.0);
        kc.fill(d.PO4_INDEX, 0.05);
        kc.fill(d.NH4_INDEX, 0.2);
        kc.fill(d.NO3_INDEX, 0.5);
        kc.fill(d.DSI_INDEX, 4.0);
        kc.fill(d.PBSI_INDEX, 1.0);
        kc.fill(d.FE_INDEX, 0.5);
        kc.fill(d.LDOM_INDEX, 2.0);
        kc.fill(d.RDOM_INDEX, 3.0);
        kc.fill(d.LPOM_INDEX, 1.0);
        kc.fill(d.RPOM_INDEX, 1.5);
        kc.fill(d.CBOD_FIRST_INDEX, 2.0);
        kc.fill(d.ALGAE_FIRST_INDEX, 1.5);
        kc.fill(d.DO_INDEX, 9.0);
        kc.fill(d.TIC_INDEX, 12.0);
        kc.fill(d.ALKALINITY_INDEX, 50.0);
        // Different temperatures down the column.
        for (int k = kc.kt(); k <= kc.kb(); ++k) s.cell.T2(k, 2) = s.cell.TEMPERATURE(k, 2) = 24.0 - 3.0 * k;
    }

    struct Totals {
        Real p = 0, n = 0, c = 0;
    };
    Totals totals() {
        ModelState& s = kc.s();
        const auto& c = s.conc;
        const auto& ws = s.wbset;
        const auto& p = s.param;
        Totals t;
        for (int k = kc.kt(); k <= kc.kb(); ++k) {
            const Real v = kc.volume(k, 2);
            const Real om = c.LDOM(k, 2) + c.RDOM(k, 2) + c.LPOM(k, 2) + c.RPOM(k, 2);
            const Real a = c.ALGAE(k, 2, 1), b = c.CBOD(k, 2, 1);
            t.p += v * (c.PO4(k, 2) + om * ws.ORGANIC_PHOSPHORUS_FRACTION(1) + a * p.ALGAL_PHOSPHORUS_FRACTION(1) +
                        b * p.CBOD_PHOSPHORUS_FRACTION(1));
            t.n += v * (c.NH4(k, 2) + c.NO3(k, 2) + om * ws.ORGANIC_NITROGEN_FRACTION(1) +
                        a * p.ALGAL_NITROGEN_FRACTION(1) + b * p.CBOD_NITROGEN_FRACTION(1));
            t.c += v * (c.TIC(k, 2) + om * ws.ORGANIC_CARBON_FRACTION(1) + a * p.ALGAL_CARBON_FRACTION(1) +
                        b * p.CBOD_CARBON_FRACTION(1));
            if (sediment) {
                const Real sed = v * s.cell.SEDIMENT(k, 2);
                t.p += sed * ws.ORGANIC_PHOSPHORUS_FRACTION(1);
                t.n += sed * ws.ORGANIC_NITROGEN_FRACTION(1);
                t.c += sed * ws.ORGANIC_CARBON_FRACTION(1);
            }
        }
        t.p += settled_p;
        t.n += settled_n;
        t.c += settled_c;
        return t;
    }

    void step() {
        ModelState& s = kc.s();
        kc.for_branch(1);
        kc.kin.BRANCH_KINETICS(s);
        if (sediment) {
            kc.apply_sources();
            return;
        }
        // What leaves the bottom cell this step.
        const auto& c = s.conc;
        const int kb = kc.kb();
        const Real h = kb == kc.kt() ? s.seg.SURFACE_LAYER_THICKNESS_OLD(2) : s.wb.LAYER_THICKNESS(kb, 1);
        const Real vdt = kc.volume(kb, 2) * s.run.DLT;
        const Real pom = s.wbset.POM_SETTLING_VELOCITY(1) * (c.LPOM(kb, 2) + c.RPOM(kb, 2)) / h;
        const Real alg = s.param.ALGAL_SETTLING_VELOCITY(1) * c.ALGAE(kb, 2, 1) / h;
        settled_p += vdt * (c.FLUX_TISS_SETTLING_OUT(kb, 2) * c.PO4(kb, 2) + pom * s.wbset.ORGANIC_PHOSPHORUS_FRACTION(1) +
                            alg * s.param.ALGAL_PHOSPHORUS_FRACTION(1));
        settled_n += vdt * (pom * s.wbset.ORGANIC_NITROGEN_FRACTION(1) + alg * s.param.ALGAL_NITROGEN_FRACTION(1));
        settled_c += vdt * (pom * s.wbset.ORGANIC_CARBON_FRACTION(1) + alg * s.param.ALGAL_CARBON_FRACTION(1));
        kc.apply_sources();
    }
};

TEST(ClosedColumn, ConservesPhosphorusCarbonAndNitrogenToRoundOff) {
    ClosedColumn col;
    const auto start = col.totals();
    for (int n = 0; n < 500; ++n) col.step();  // about 3.5 days
    const auto end = col.totals();
    EXPECT_NEAR(end.p / start.p, 1.0, 1e-12);
    EXPECT_NEAR(end.c / start.c, 1.0, 1e-12);
    EXPECT_NEAR(end.n / start.n, 1.0, 1e-12);
    // Things did happen: algae died and settled, organic matter decayed, no cell ran out of oxygen.
    ModelState& s = col.kc.s();
    EXPECT_LT(s.conc.ALGAE(2, 2, 1), 1.5 * 0.99);
    EXPECT_GT(col.settled_p, 1e-3 * start.p);
    for (int k = col.kc.kt(); k <= col.kc.kb(); ++k) EXPECT_GT(s.conc.DO(k, 2), s.run.OXYGEN_LIMIT);
}

TEST(ClosedColumn, SorbedPhosphateSettlesIntoACellOverItsOwnThickness) {
    ClosedColumn col;
    ModelState& s = col.kc.s();
    col.step();
    const auto& c = s.conc;
    // The gain of the cell below the thin surface cell is the loss of the
    // surface cell per unit area, spread over the thicker cell.
    EXPECT_NEAR(c.FLUX_TISS_SETTLING_IN(3, 2), c.FLUX_TISS_SETTLING_OUT(2, 2) * 0.3 / 1.0, 1e-18);
    // Silica's sorbed settling is a concentration rate built the same way.
    Real column_change = 0.0;
    for (int k = col.kc.kt(); k <= col.kc.kb(); ++k) column_change += col.kc.volume(k, 2) * c.FLUX_DSI_NET_SETTLING(k, 2);
    EXPECT_LT(column_change, 0.0);
    const Real kd = s.wbset.DSI_PARTITION_COEFFICIENT(1);
    const Real d = kd * 10.0 + kd * 0.5 + 1.0;
    // Bottom-cell loss per volume: (ws f SS + w_fe f Fe) / H x DSI.
    const Real out = (1.0 * PER_DAY * kd / d * 10.0 + 2.0 * PER_DAY * kd * 0.5 / d) / 1.0;
    // Within the column the sorbed silica only moves down; the column loses
    // what leaves the bottom cell.
    const Real expected = -col.kc.volume(5, 2) * out * 4.0;
    EXPECT_NEAR(column_change, expected, 1e-12 * std::fabs(expected));
}

TEST(AlgalGrowth, SaturatingLightAndNutrientsGiveTheMaximumRate) {
    ColumnLayout g;
    g.active_layers = 1;
    g.surface_thickness = 0.01;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    s.wbset.WATER_EXTINCTION(1) = 1e-6;
    s.wbset.ORGANIC_EXTINCTION(1) = 0.0;
    s.wbset.INORGANIC_EXTINCTION(1) = 0.0;
    s.param.ALGAL_LIGHT_EXTINCTION(1) = 0.0;
    s.wb.SRON(1) = 75.0 / (1.0 - 0.45);  // the saturating light at the surface
    for (int jc : {d.PO4_INDEX, d.NH4_INDEX, d.NO3_INDEX, d.DSI_INDEX}) kc.fill(jc, 1000.0);
    kc.fill(d.ALGAE_FIRST_INDEX, 1.0);
    kc.fill(d.DO_INDEX, 8.0);
    kc.activate({d.ALGAE_FIRST_INDEX});
    kc.kin.TEMPERATURE_MULTIPLIERS(s);
    kc.kin.PROCESS_RATES(s);
    const Real tm = kc.kin.ALGAE_TEMPERATURE_MULTIPLIER(2, 2, 1);
    EXPECT_NEAR(s.conc.ALGAL_LIGHT_LIMIT(2, 2, 1), 1.0, 1e-6);
    // Limited only by the ample nutrients' Monod factors, 1 - 1e-5.
    EXPECT_NEAR(s.conc.ALGAL_GROWTH_RATE(2, 2, 1), tm * 2.0 * PER_DAY, 1e-5 * 2.0 * PER_DAY);
    EXPECT_NEAR(s.conc.ALGAL_EXCRETION_RATE(2, 2, 1), 0.0, 1e-12);
    // Light well above saturation inhibits growth.
    s.wb.SRON(1) *= 4.0;
    kc.kin.PROCESS_RATES(s);
    EXPECT_LT(s.conc.ALGAL_LIGHT_LIMIT(2, 2, 1), 0.3);
}

// The first algal group at 2 g/m^3, the only slot computed, in water with
// ample nutrients and oxygen.
void algae_in_ample_nutrients(KineticsCase& kc) {
    const Dimensions& d = kc.s().dims;
    for (int jc : {d.PO4_INDEX, d.NH4_INDEX, d.NO3_INDEX}) kc.fill(jc, 1.0);
    kc.fill(d.ALGAE_FIRST_INDEX, 2.0);
    kc.fill(d.DO_INDEX, 8.0);
    kc.activate({d.ALGAE_FIRST_INDEX});
}

TEST(AlgalGrowth, InTheDarkAlgaeOnlyRespireAndDie) {
    ColumnLayout g;
    g.active_layers = 2;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    s.param.ALGAL_SETTLING_VELOCITY(1) = 0.0;
    s.wb.SRON(1) = 0.0;
    algae_in_ample_nutrients(kc);
    kc.step();
    for (int k = kc.kt(); k <= kc.kb(); ++k) {
        const auto& c = s.conc;
        EXPECT_EQ(c.ALGAL_GROWTH_RATE(k, 2, 1), 0.0);
        EXPECT_EQ(c.ALGAL_EXCRETION_RATE(k, 2, 1), 0.0);
        EXPECT_GT(c.ALGAL_RESPIRATION_RATE(k, 2, 1), 0.0);
        EXPECT_GT(c.ALGAL_MORTALITY_RATE(k, 2, 1), 0.0);
        EXPECT_DOUBLE_EQ(c.ALGAE_KINETIC_SOURCE_SINK(k, 2, 1),
                         -(c.ALGAL_RESPIRATION_RATE(k, 2, 1) + c.ALGAL_MORTALITY_RATE(k, 2, 1)) * 2.0);
    }
}

TEST(AlgalGrowth, LightDownTheColumnIsTheSameAfterANight) {
    // Day, night, day: the night leaves every layer without light and the
    // next day's light down the column is the first day's, bit for bit.
    ColumnLayout g;
    g.active_layers = 3;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    algae_in_ample_nutrients(kc);
    kc.kin.TEMPERATURE_MULTIPLIERS(s);
    auto light_at = [&](Real sron) {
        s.wb.SRON(1) = sron;
        kc.kin.PROCESS_RATES(s);
        std::vector<Real> light;
        for (int k = kc.kt(); k <= kc.kb(); ++k) light.push_back(s.conc.ALGAL_LIGHT_LIMIT(k, 2, 1));
        return light;
    };
    const std::vector<Real> day = light_at(300.0);
    ASSERT_EQ(day.size(), 3u);
    EXPECT_GT(day[0], day[2]);
    EXPECT_GT(day[2], 0.0);
    for (Real night : light_at(0.0)) EXPECT_EQ(night, 0.0);
    EXPECT_EQ(light_at(300.0), day);
}

// Sediment passed down a column arrives spread over the receiving cell's
// volume, so the compartment neither creates nor loses mass where the cells
// differ in width or thickness.
struct SedimentColumnCase {
    const char* name;
    std::vector<Real> widths;  // m, from the surface down
    Real surface_thickness;    // m, over 1 m layers
};

class SedimentColumn : public ::testing::TestWithParam<SedimentColumnCase> {
protected:
    static ColumnLayout layout() {
        ColumnLayout g;
        g.active_layers = static_cast<int>(GetParam().widths.size());
        g.widths = GetParam().widths;
        g.surface_thickness = GetParam().surface_thickness;
        return g;
    }
};

TEST_P(SedimentColumn, ClosedDarkColumnConservesPhosphorusNitrogenAndCarbon) {
    ClosedColumn col(layout(), true);
    const auto start = col.totals();
    for (int n = 0; n < 1000; ++n) col.step();  // about a week
    const auto end = col.totals();
    EXPECT_NEAR(end.p / start.p, 1.0, 1e-12);
    EXPECT_NEAR(end.n / start.n, 1.0, 1e-12);
    EXPECT_NEAR(end.c / start.c, 1.0, 1e-12);
    // The sediment did move and decay, and no cell ran out of oxygen.
    ModelState& s = col.kc.s();
    EXPECT_NE(s.cell.SEDIMENT(2, 2), 3.0);
    for (int k = col.kc.kt(); k <= col.kc.kb(); ++k) {
        EXPECT_GT(s.cell.SEDIMENT(k, 2), 0.0);
        EXPECT_GT(s.conc.DO(k, 2), s.run.OXYGEN_LIMIT);
    }
}

// The compartment alone, also under a cell that widens below (whose floor is
// all water).
class SedimentSettling : public SedimentColumn {};

TEST_P(SedimentSettling, SettlingAloneKeepsTheSedimentMass) {
    // Thirty days of the compartment alone: no decay, nothing settling into
    // it, only the sediment passed down the column to the bottom cell.
    KineticsCase kc(layout());
    ModelState& s = kc.s();
    s.wb.SEDIMENT_ON(1) = true;
    s.run.KINETICS_THIS_STEP = false;
    s.wbset.POM_SETTLING_VELOCITY(1) = 0.5 * PER_DAY;
    for (int k = kc.kt(); k <= kc.kb(); ++k) s.cell.SEDIMENT(k, 2) = 1.0;
    auto mass = [&] {
        Real m = 0.0;
        for (int k = kc.kt(); k <= kc.kb(); ++k) m += kc.volume(k, 2) * s.cell.SEDIMENT(k, 2);
        return m;
    };
    const Real start = mass();
    for (int n = 0; n < 30 * 144; ++n) {
        kc.for_branch(1);
        kc.kin.SEDIMENT_KINETICS(s);
    }
    EXPECT_NEAR(mass() / start, 1.0, 1e-13);
    // Sediment over water did move down towards the bottom cell.
    EXPECT_GT(s.cell.SEDIMENT(kc.kb(), 2), 1.0);
}

const SedimentColumnCase narrowing_columns[] = {
    {"EqualCells", {10.0, 10.0, 10.0, 10.0}, 1.0},
    {"NarrowingWithDepth", {10.0, 9.0, 8.0, 7.0}, 1.0},
    {"ThinSurfaceCell", {10.0, 10.0, 10.0, 10.0}, 0.4},
    {"ThinSurfaceOverNarrowing", {10.0, 9.0, 8.0, 7.0}, 0.4},
};
std::string case_name(const ::testing::TestParamInfo<SedimentColumnCase>& info) { return info.param.name; }

// Columns where a cell is wider than the one above it: what settles out of
// the narrower cell all reaches the water below, and no more than that.
const SedimentColumnCase widening_columns[] = {
    {"WiderCellBelow", {6.0, 10.0, 8.0, 7.0}, 0.7},
    {"WideningWithDepth", {4.0, 6.0, 9.0, 12.0}, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Geometries, SedimentColumn, ::testing::ValuesIn(narrowing_columns), case_name);
INSTANTIATE_TEST_SUITE_P(Widening, SedimentColumn, ::testing::ValuesIn(widening_columns), case_name);
INSTANTIATE_TEST_SUITE_P(Geometries, SedimentSettling,
                         ::testing::Values(narrowing_columns[0], narrowing_columns[1], narrowing_columns[2],
                                           narrowing_columns[3],
                                           SedimentColumnCase{"WiderCellBelow", {6.0, 10.0, 8.0, 7.0}, 0.7}),
                         case_name);

// A cell narrower than the one below has no sediment floor of its own.
TEST(SedimentFloor, ACellNarrowerThanTheOneBelowTakesNoDemandAndReleasesNothing) {
    ColumnLayout g;
    g.active_layers = 3;
    g.widths = {5.0, 10.0, 8.0};
    g.epiphyton = 1;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    kc.activate_all();
    kc.fill(d.DO_INDEX, 0.05);  // anoxic: sediment releases on
    kc.fill(d.NO3_INDEX, 1.0);
    kc.fill(d.PO4_INDEX, 0.1);
    s.wb.EPIPHYTON_ON(1, 1) = true;
    for (int k = kc.kt(); k <= kc.kb(); ++k) s.conc.EPIPHYTON_CONCENTRATION(k, 2, 1) = 1.0;
    kc.step();
    const auto& c = s.conc;
    EXPECT_EQ(c.FLUX_SOD_DECAY(2, 2), 0.0);
    EXPECT_EQ(c.FLUX_PO4_SOD_RELEASE(2, 2), 0.0);
    EXPECT_EQ(c.FLUX_NO3_SEDIMENT_UPTAKE(2, 2), 0.0);
    // The middle cell's exposed floor is 10 - 8 m of its 10 m width.
    EXPECT_NEAR(c.FLUX_SOD_DECAY(3, 2), 0.5 * PER_DAY / 10.0 * kc.kin.SEDIMENT_TEMPERATURE_MULTIPLIER(3, 2) * 2.0, 1e-18);
    EXPECT_GT(c.FLUX_PO4_SOD_RELEASE(3, 2), 0.0);
    for (int k = kc.kt(); k <= kc.kb(); ++k) {
        EXPECT_GE(c.FLUX_SOD_DECAY(k, 2), 0.0);
        EXPECT_GE(c.FLUX_NO3_SEDIMENT_UPTAKE(k, 2), 0.0);
        EXPECT_GE(c.FLUX_FE_SEDIMENT_RELEASE(k, 2), 0.0);
        EXPECT_GT(c.EPIPHYTON_AREAL_DENSITY(k, 2, 1), 0.0);
    }
    // Narrow surface cell: only its two walls are wetted.
    EXPECT_NEAR(c.EPIPHYTON_AREAL_DENSITY(2, 2, 1), 5.0 * 1.0 / (2.0 * 1.0), 1e-12);
}

TEST(SedimentFloor, AOneLayerSegmentUsesItsSurfaceCellsOwnGeometry) {
    ColumnLayout g;
    g.active_layers = 1;
    g.surface_thickness = 0.4;  // nominal layer 1 m
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    kc.activate_all();
    kc.fill(d.DO_INDEX, 8.0);
    kc.fill(d.NO3_INDEX, 1.0);
    kc.step();
    const auto& c = s.conc;
    const Real sod = 0.5 * PER_DAY * kc.kin.SEDIMENT_TEMPERATURE_MULTIPLIER(2, 2);
    EXPECT_NEAR(c.FLUX_SOD_DECAY(2, 2), sod / 0.4, 1e-15);  // demand over the cell's own depth
    EXPECT_NEAR(c.FLUX_NO3_SEDIMENT_UPTAKE(2, 2),
                0.001 * PER_DAY * 1.0 * kc.kin.DENITRIFICATION_TEMPERATURE_MULTIPLIER(2, 2) / 0.4, 1e-18);
}

TEST(Sediment, FloorAtZeroAndSettlingBetweenCells) {
    ColumnLayout g;
    g.active_layers = 2;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    s.wb.SEDIMENT_ON(1) = true;
    kc.activate_all();
    kc.fill(d.DO_INDEX, 8.0);
    kc.fill(d.ALGAE_FIRST_INDEX, 1.0);
    kc.fill(d.LPOM_INDEX, 1.0);
    s.cell.SEDIMENT(2, 2) = 1.0;
    s.cell.SEDIMENT(3, 2) = 1.0;
    kc.step();
    const auto& c = s.conc;
    // Equal widths: the surface cell's floor is all water, so it passes its
    // sediment on and keeps no settling.
    EXPECT_EQ(c.FLUX_SEDIMENT_ALGAL_SETTLING(2, 2), 0.0);
    EXPECT_DOUBLE_EQ(c.FLUX_SEDIMENT_NET_SETTLING(3, 2), -c.FLUX_SEDIMENT_NET_SETTLING(2, 2));
    EXPECT_NEAR(c.FLUX_SEDIMENT_ALGAL_SETTLING(3, 2), 0.1 * PER_DAY * 1.0 / 1.0, 1e-18);
    // A huge step leaves no negative sediment.
    s.run.DLT = 1e12;
    s.run.KINETICS_THIS_STEP = false;
    s.conc.FLUX_SEDIMENT_DECAY(2, 2) = 1.0;
    kc.for_branch(1);
    kc.kin.SEDIMENT_KINETICS(s);
    EXPECT_EQ(s.cell.SEDIMENT(2, 2), 0.0);
}

TEST(Epiphyton, BiomassNeverGoesNegative) {
    ColumnLayout g;
    g.active_layers = 2;
    g.epiphyton = 1;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    kc.activate_all();
    kc.fill(s.dims.DO_INDEX, 8.0);
    s.wb.EPIPHYTON_ON(1, 1) = true;
    for (int k = kc.kt(); k <= kc.kb(); ++k) s.conc.EPIPHYTON_CONCENTRATION(k, 2, 1) = 2.0;
    kc.step();
    s.run.DLT = 1e9;
    s.run.KINETICS_THIS_STEP = false;
    kc.step();
    for (int k = kc.kt(); k <= kc.kb(); ++k) EXPECT_EQ(s.conc.EPIPHYTON_CONCENTRATION(k, 2, 1), 0.0);
    s.run.DLT = 600;
    kc.step();
    for (int k = kc.kt(); k <= kc.kb(); ++k) EXPECT_EQ(s.conc.EPIPHYTON_CONCENTRATION(k, 2, 1), 0.0);
}

TEST(SurfaceExchange, CarbonDioxideSaturationFallsWithPressure) {
    ColumnLayout g;
    g.active_layers = 1;
    g.algae = 0;
    g.cbod = 0;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    s.wb.CARBONATE_EQUILIBRIUM_ON(1) = true;
    kc.activate({});
    auto source = [&](Real pressure) {
        s.run.BAROMETRIC_PRESSURE_RATIO = pressure;
        kc.for_branch(1);
        kc.kin.TIC_KINETICS(s);
        return s.conc.TIC_KINETIC_SOURCE_SINK(2, 2);
    };
    const Real sea = source(1.0);
    EXPECT_GT(sea, 0.0);
    EXPECT_NEAR(source(0.8) / sea, 0.8, 1e-12);
}

TEST(SurfaceExchange, TransferVelocityFollowsTheWindWithoutComputedOxygen) {
    ColumnLayout g;
    g.active_layers = 1;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    s.wb.CARBONATE_EQUILIBRIUM_ON(1) = true;
    kc.activate({s.dims.TIC_INDEX, s.dims.ALKALINITY_INDEX});
    s.seg.WIND_SPEED_10M(2) = 3.0;
    kc.step();
    const Real calm = s.seg.REAERATION_RATE(2);
    s.seg.WIND_SPEED_10M(2) = 8.0;
    kc.step();
    EXPECT_NEAR(s.seg.REAERATION_RATE(2) / calm, (0.05 * 64 + 0.5) / (0.05 * 9 + 0.5), 1e-12);
    // With the oxygen computed the carbon dioxide takes the oxygen's velocity;
    // once the oxygen stops, a step with a new wind gives the carbon dioxide
    // its own again, not the velocity the oxygen left behind.
    kc.activate({s.dims.DO_INDEX, s.dims.TIC_INDEX, s.dims.ALKALINITY_INDEX});
    s.seg.WIND_SPEED_10M(2) = 3.0;
    kc.step();
    EXPECT_NEAR(s.seg.REAERATION_RATE(2), calm, 1e-12 * calm);
    kc.activate({s.dims.TIC_INDEX, s.dims.ALKALINITY_INDEX});
    s.seg.WIND_SPEED_10M(2) = 8.0;
    kc.step();
    EXPECT_NEAR(s.seg.REAERATION_RATE(2) / calm, (0.05 * 64 + 0.5) / (0.05 * 9 + 0.5), 1e-12);
}

TEST(SurfaceExchange, IceStopsReaerationAndSupersaturationIsASink) {
    ColumnLayout g;
    g.active_layers = 1;
    g.algae = 0;
    g.cbod = 0;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    kc.activate({s.dims.DO_INDEX});
    kc.fill(s.dims.DO_INDEX, 2.0 * SATO(20, 0, 1, false));
    kc.step();
    EXPECT_LT(s.conc.FLUX_DO_REAERATION(2, 2), 0.0);
    s.seg.ICE_COVERED(2) = true;
    kc.step();
    EXPECT_EQ(s.conc.FLUX_DO_REAERATION(2, 2), 0.0);
}

}  // namespace
}  // namespace hs

namespace hs {
namespace {

// Ammonium and nitrate uptake of a group add up to its whole nitrogen uptake
// under either preference form; with no ammonium all uptake is nitrate.
TEST(NitrogenUptake, AmmoniumAndNitrateSharesAddUpUnderBothForms) {
    struct Case {
        int form;
        Real nh4, no3;
    } cases[] = {{1, 0.2, 0.5}, {2, 0.2, 0.5}, {2, 0.001, 2.0}, {1, 0.0, 0.5}, {2, 0.0, 0.5}, {2, 0.3, 0.0}};
    for (const Case& cs : cases) {
        ColumnLayout g;
        g.active_layers = 1;
        g.surface_thickness = 0.5;
        KineticsCase kc(g);
        ModelState& s = kc.s();
        const Dimensions& d = s.dims;
        s.param.ALGAL_AMMONIUM_PREFERENCE_FORM(1) = cs.form;
        s.param.ALGAL_AMMONIUM_HALF_SATURATION(1) = 0.01;
        s.wb.SRON(1) = 200.0;
        kc.fill(d.PO4_INDEX, 0.05);
        kc.fill(d.NH4_INDEX, cs.nh4);
        kc.fill(d.NO3_INDEX, cs.no3);
        kc.fill(d.ALGAE_FIRST_INDEX, 1.0);
        kc.fill(d.DO_INDEX, 8.0);
        kc.activate({d.NH4_INDEX, d.NO3_INDEX, d.ALGAE_FIRST_INDEX});
        kc.step();
        const auto& c = s.conc;
        const Real uptake = c.ALGAL_GROWTH_RATE(2, 2, 1) * 1.0 * 0.08;
        EXPECT_GT(uptake, 0.0);
        EXPECT_NEAR(c.FLUX_NH4_ALGAL_GROWTH(2, 2) + c.FLUX_NO3_ALGAL_GROWTH(2, 2), uptake, 1e-15 + 1e-12 * uptake)
            << cs.form << " " << cs.nh4 << " " << cs.no3;
        if (cs.nh4 == 0.0) { EXPECT_EQ(c.FLUX_NH4_ALGAL_GROWTH(2, 2), 0.0); }
        if (cs.no3 == 0.0) { EXPECT_NEAR(c.FLUX_NO3_ALGAL_GROWTH(2, 2), 0.0, 1e-15 * uptake + 1e-20); }
    }
}

// Settling alone moves particles down the column; the water column loses
// only what falls on bed: the floor a cell leaves uncovered and the bottom
// cell's own.  A cell wider than the one above gains what the narrower cell
// loses, no more.
TEST(WaterColumnSettling, TheColumnLosesOnlyWhatFallsOnTheBed) {
    for (const auto& widths : {std::vector<Real>{10.0, 9.0, 8.0, 7.0}, std::vector<Real>{4.0, 6.0, 9.0, 12.0},
                               std::vector<Real>{6.0, 10.0, 8.0, 12.0}}) {
        ColumnLayout g;
        g.active_layers = static_cast<int>(widths.size());
        g.widths = widths;
        g.surface_thickness = 0.7;
        KineticsCase kc(g);
        ModelState& s = kc.s();
        for (int k = kc.kt(); k <= kc.kb(); ++k) s.conc.SUSPENDED_SOLIDS(k, 2, 1) = 5.0 + k;
        kc.for_branch(1);
        kc.kin.SUSPENDED_SOLIDS_KINETICS(s, 1);
        const Real ws = s.param.SUSPENDED_SOLIDS_SETTLING_VELOCITY(1);
        Real change = 0.0, to_bed = 0.0;
        for (int k = kc.kt(); k <= kc.kb(); ++k) {
            change += kc.volume(k, 2) * s.conc.SUSPENDED_SOLIDS_KINETIC_SOURCE_SINK(k, 2, 1);
            const Real h = k == kc.kt() ? g.surface_thickness : g.thickness;
            const Real b = kc.volume(k, 2) / (h * g.length);  // the width the cell settles through
            const Real below = k == kc.kb() ? 0.0 : kc.volume(k + 1, 2) / (g.thickness * g.length);
            to_bed += ws * s.conc.SUSPENDED_SOLIDS(k, 2, 1) * std::max(b - below, 0.0) * g.length;
        }
        EXPECT_NEAR(change, -to_bed, 1e-12 * to_bed) << "widths " << widths[0] << " " << widths[1];
    }
}

}  // namespace
}  // namespace hs
