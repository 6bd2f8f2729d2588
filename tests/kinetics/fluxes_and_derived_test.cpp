// Kinetic flux sums, derived constituents and the calling frame of the
// kinetics.
#include <gtest/gtest.h>

#include <cmath>

#include "kinetics/kinetics.hpp"
#include "kinetics_fixture.hpp"

namespace hs {
namespace {

using testing::ColumnLayout;
using testing::KineticsCase;
using testing::PER_DAY;

// Each call to ACCUMULATE_KINETIC_FLUXES adds rate x volume x DLT, turned from grams into
// kilograms by the division by 1000, so ten calls at a constant rate must give ten times one
// step's mass.
TEST(KineticFluxSums, ConstantRateOverNStepsInKilogramsOverEachBranchOnly) {
    ColumnLayout g;
    g.active_layers = 2;
    g.segments = 2;
    g.branches = 2;
    g.surface_thickness = 0.5;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    // One flux is selected, and the sum is later read at the flux number 42 itself, not at its
    // position in the list.
    s.out.FLUX_OUTPUT_COUNT(1) = 1;
    s.out.FLUX_OUTPUT_LIST(1, 1) = 42;
    // The rate of flux 41 is filled too, so its zero sum further down shows the selection at work
    // and not a missing rate.
    s.conc.KINETIC_FLUX_RATE.fill(2.0e-6);  // g/m^3/s everywhere, boundary segments too
    const int steps = 10;
    for (int n = 0; n < steps; ++n) kc.kin.ACCUMULATE_KINETIC_FLUXES(s);
    const auto& sum = s.conc.KINETIC_FLUX_SUM;
    for (int ib = 1; ib <= 2; ++ib)
        for (int i = kc.first_segment(ib); i <= kc.last_segment(ib); ++i)
            for (int k = kc.kt(); k <= kc.kb(); ++k)
                EXPECT_NEAR(sum(k, i, 42), steps * 2.0e-6 * kc.volume(k, i) * s.run.DLT / 1000.0, 1e-15);
    // The boundary segments between the branches are not part of either.
    for (int i : {kc.last_segment(1) + 1, kc.first_segment(2) - 1})
        for (int k = 1; k <= s.dims.NLAYERS; ++k) EXPECT_EQ(sum(k, i, 42), 0.0) << i;
    // An unselected slot is not summed.
    EXPECT_EQ(sum(kc.kt(), 2, 41), 0.0);
    // With the interval N x DLT, the mean rate per day comes out in kg/day.
    const Real per_day = sum(3, 2, 42) / (steps * s.run.DLT) * 86400.0;
    // The number of steps and DLT cancel here: the mass of ten steps is divided by the length of
    // ten steps, which leaves rate x volume x 86400 / 1000.
    EXPECT_NEAR(per_day, 2.0e-6 * kc.volume(3, 2) * 86400.0 / 1000.0, 1e-12);
}

// Uniform concentrations let one cell stand for the column. Organic matter adds up to 3.75 g/m^3,
// of which 3.0 is dissolved (1.0 + 2.0) and 0.75 particulate (0.5 + 0.25); the expected values
// below are built from these sums.
TEST(DerivedConstituents, TotalsOfOrganicMatterAlgaeAndCbod) {
    ColumnLayout g;
    g.active_layers = 2;
    g.suspended_solids = 1;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    kc.fill(d.PO4_INDEX, 0.02);
    kc.fill(d.NH4_INDEX, 0.1);
    kc.fill(d.NO3_INDEX, 0.4);
    kc.fill(d.LDOM_INDEX, 1.0);
    kc.fill(d.RDOM_INDEX, 2.0);
    kc.fill(d.LPOM_INDEX, 0.5);
    kc.fill(d.RPOM_INDEX, 0.25);
    kc.fill(d.ALGAE_FIRST_INDEX, 0.65);
    kc.fill(d.CBOD_FIRST_INDEX, 3.0);
    kc.fill(d.SUSPENDED_SOLIDS_FIRST_INDEX, 8.0);
    // Oxygen is set to the saturation at the branch's own pressure ratio, so the derived
    // percentage must come out as 100. A ratio taken from elsewhere would break the match.
    kc.fill(d.DO_INDEX, SATO(20, 0, branch_pressure_ratio(s, 1), false));
    // Both the solids constituent and this derived field hold 8.0, yet the total of suspended
    // solids expects 8.0 only once.
    s.conc.DERIVED_INORGANIC_SUSPENDED_SOLIDS.fill(8.0);
    kc.kin.DERIVED_CONSTITUENTS(s);
    const auto& c = s.conc;
    const int k = 3, i = 2;
    const Real opf = 0.005, onf = 0.08;
    EXPECT_NEAR(c.DERIVED_DISSOLVED_ORGANIC_CARBON(k, i), 3.0 * 0.45 + 3.0 * 0.32, 1e-12);
    // Organic matter, algae and CBOD each bring their own phosphorus fraction: 0.01875 + 0.00325 +
    // 0.012 = 0.034 g/m^3.
    EXPECT_NEAR(c.DERIVED_TOTAL_ORGANIC_PHOSPHORUS(k, i), 3.75 * opf + 0.65 * 0.005 + 3.0 * 0.004, 1e-12);
    // Total phosphorus is organic phosphorus plus phosphate.
    EXPECT_NEAR(c.DERIVED_TOTAL_PHOSPHORUS(k, i), c.DERIVED_TOTAL_ORGANIC_PHOSPHORUS(k, i) + 0.02, 1e-15);
    EXPECT_NEAR(c.DERIVED_TOTAL_NITROGEN(k, i), 3.75 * onf + 0.65 * 0.08 + 3.0 * 0.06 + 0.1 + 0.4, 1e-12);
    // Kjeldahl nitrogen leaves out nitrate (0.4) but keeps ammonium: 1.032 - 0.4 = 0.632.
    EXPECT_NEAR(c.DERIVED_KJELDAHL_NITROGEN(k, i), c.DERIVED_TOTAL_NITROGEN(k, i) - 0.4, 1e-12);
    EXPECT_NEAR(c.DERIVED_CHLOROPHYLL_A(k, i), 0.65 / 65.0, 1e-15);
    // Only the particulate organic matter (0.75) counts as suspended, next to the algae and the
    // inorganic solids: 9.4 in all.
    EXPECT_NEAR(c.DERIVED_TOTAL_SUSPENDED_SOLIDS(k, i), 0.65 + 8.0 + 0.75, 1e-12);
    // Organic matter and algae are turned into oxygen demand by the factor 1.4, while CBOD is
    // added as it is: 4.4 x 1.4 + 3.0 = 9.16.
    EXPECT_NEAR(c.DERIVED_TOTAL_CBOD(k, i), (3.0 + 0.75 + 0.65) * 1.4 + 3.0, 1e-12);
    EXPECT_NEAR(c.DERIVED_OXYGEN_SATURATION(k, i), 100.0, 1e-9);
    // A tolerance of zero asks for exact equality, which 1.0 + 2.0 can meet in floating point.
    EXPECT_NEAR(kc.kin.DISSOLVED_ORGANIC_MATTER(k, i), 3.0, 0.0);
}

TEST(DerivedConstituents, EachBranchSaturationAtItsOwnSurfacePressure) {
    ColumnLayout g;
    g.active_layers = 1;
    g.branches = 2;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    // The second branch lies 800 m higher.
    for (int i = kc.first_segment(2); i <= kc.last_segment(2); ++i) s.cell.LAYER_TOP_ELEVATION(2, i) = 900.0;
    kc.fill(s.dims.DO_INDEX, 8.0);
    // This shared ratio is a decoy: if the derived saturation used it for both branches, their
    // percentages would be equal and the last check would fail.
    s.run.BAROMETRIC_PRESSURE_RATIO = 1.0;  // as the last branch's kinetics left it elsewhere
    kc.kin.DERIVED_CONSTITUENTS(s);
    const Real low = s.conc.DERIVED_OXYGEN_SATURATION(2, kc.first_segment(1));
    const Real high = s.conc.DERIVED_OXYGEN_SATURATION(2, kc.first_segment(2));
    EXPECT_NEAR(low, 8.0 / SATO(20, 0, pressure_ratio_at_elevation(100.0), false) * 100, 1e-9);
    EXPECT_NEAR(high, 8.0 / SATO(20, 0, pressure_ratio_at_elevation(900.0), false) * 100, 1e-9);
    // Thinner air lowers the saturation, so the same 8.0 g/m^3 is a larger percentage in the
    // higher branch.
    EXPECT_GT(high, low * 1.08);
}

TEST(KineticsFrame, SourcesOnKineticsStepsCompartmentsEveryStepSolidsAndAlkalinityNever) {
    ColumnLayout g;
    g.active_layers = 2;
    g.epiphyton = 1;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    const Dimensions& d = s.dims;
    kc.activate_all();
    s.wb.SEDIMENT_ON(1) = true;
    s.wb.EPIPHYTON_ON(1, 1) = true;
    s.wb.CARBONATE_EQUILIBRIUM_ON(1) = true;
    s.wb.SRON(1) = 300.0;
    kc.fill(1, 200.0);
    kc.fill(d.ALKALINITY_INDEX, 60.0);
    kc.fill(d.TIC_INDEX, 12.0);
    kc.fill(d.DO_INDEX, 9.0);
    kc.fill(d.PO4_INDEX, 0.05);
    kc.fill(d.NO3_INDEX, 0.5);
    kc.fill(d.ALGAE_FIRST_INDEX, 1.0);
    kc.fill(d.LPOM_INDEX, 1.0);
    for (int k = kc.kt(); k <= kc.kb(); ++k) s.conc.EPIPHYTON_CONCENTRATION(k, 2, 1) = 1.0;
    kc.step();
    // The values are copied before the second step, so that step cannot change what they are
    // compared with.
    const Real po4_source = s.conc.PO4_KINETIC_SOURCE_SINK(3, 2);
    const Real sediment = s.cell.SEDIMENT(3, 2);
    const Real epiphyton = s.conc.EPIPHYTON_CONCENTRATION(3, 2, 1);
    // A source of zero would make the equality after the second step hold for no reason.
    EXPECT_NE(po4_source, 0.0);
    EXPECT_GT(s.conc.DERIVED_PH(2, 2), 7.0);
    // A step between kinetics steps: the sources stand, the compartments move.
    s.run.KINETICS_THIS_STEP = false;
    kc.step();
    EXPECT_EQ(s.conc.PO4_KINETIC_SOURCE_SINK(3, 2), po4_source);
    EXPECT_NE(s.cell.SEDIMENT(3, 2), sediment);
    EXPECT_NE(s.conc.EPIPHYTON_CONCENTRATION(3, 2, 1), epiphyton);
    for (int i = 1; i <= d.NSEGMENTS; ++i)
        for (int k = 1; k <= d.NLAYERS; ++k) {
            // Checked over the whole grid after both steps, although both constituents were filled
            // with non-zero concentrations.
            EXPECT_EQ(s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, 1), 0.0);
            EXPECT_EQ(s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, d.ALKALINITY_INDEX), 0.0);
        }
}

// The two generic constituents differ only in their temperature coefficient, so any difference
// between their sources comes from the temperature correction.
TEST(KineticsFrame, GenericConstituentDecayAndSettling) {
    ColumnLayout g;
    g.active_layers = 2;
    g.generic = 2;
    KineticsCase kc(g);
    ModelState& s = kc.s();
    auto& p = s.param;
    for (int j : {1, 2}) {
        p.GENERIC_ZERO_ORDER_DECAY(j) = 0.01 * PER_DAY;
        p.GENERIC_FIRST_ORDER_DECAY(j) = 0.2 * PER_DAY;
        p.GENERIC_SETTLING_VELOCITY(j) = 0.5 * PER_DAY;
    }
    p.GENERIC_TEMPERATURE_COEFFICIENT(1) = 1.05;
    // A coefficient of zero means no temperature correction. Taken literally as a base, 0^10 would
    // wipe out the first-order decay at 30 deg C, whereas the last check expects it in full.
    p.GENERIC_TEMPERATURE_COEFFICIENT(2) = 0.0;
    kc.fill(2, 4.0);
    kc.fill(3, 4.0);
    // Only the lower cell is warmed; the surface cell stays at 20 deg C, where 1.05^0 = 1 and both
    // constituents lose 2.81 g/m^3 per day.
    s.cell.T2(3, 2) = 30.0;
    kc.activate({2, 3});
    kc.step();
    // The last index is the generic number (1, 2), not the constituent index (2, 3) used to fill
    // and activate.
    const auto& src = s.conc.GENERIC_KINETIC_SOURCE_SINK;
    // Surface cell at 20 deg C: both forms alike, settling a loss only.
    EXPECT_NEAR(src(2, 2, 1), -(0.01 + 0.2 * 4.0 + 0.5 * 4.0) * PER_DAY, 1e-18);
    EXPECT_NEAR(src(2, 2, 2), src(2, 2, 1), 1e-18);
    // Below: gain and loss cancel in a uniform field; decay follows theta.
    EXPECT_NEAR(src(3, 2, 1), -(0.01 + 0.2 * std::pow(1.05, 10.0) * 4.0) * PER_DAY, 1e-18);
    // Without correction the lower cell loses 0.81 g/m^3 per day, against about 1.31 for the first
    // constituent, whose decay grows by 1.05^10, about 1.63.
    EXPECT_NEAR(src(3, 2, 2), -(0.01 + 0.2 * 4.0) * PER_DAY, 1e-18);
}

}  // namespace
}  // namespace hs
