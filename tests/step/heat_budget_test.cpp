// The heat budget of a step against hand values: the short wave down a
// column and onto the bed, the heat exchanged with the bed, ice, and the heat
// carried by every flow across a branch's boundaries.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "boundary/surface_heat.hpp"
#include "step/step.hpp"
#include "step/step_common.hpp"
#include "step/step_internal.hpp"
#include "step_fixture.hpp"

namespace hs {
namespace {

using step_testing::StepCase;

constexpr Real C = 4.186e6;

// Sum over all cells of the heat sources, times the timestep.
Real source_heat(ModelState& s) {
    Real sum = 0.0;
    for (Integer k = 1; k <= s.dims.NLAYERS; ++k)
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) sum += s.cell.TEMPERATURE_SOURCE_SINK(k, i) * s.run.DLT;
    return sum;
}

void open_water_case(ModelState& s) {
    s.wb.SHORT_WAVE_FROM_FILE(1) = true;
    s.wb.TERM_BY_TERM_HEAT_EXCHANGE(1) = true;
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) s.seg.SHADE_INPUT(i) = 1.0;
    s.wbset.SURFACE_ABSORBED_FRACTION(1) = 0.45;
    s.wbset.WATER_EXTINCTION(1) = 0.5;
    s.wbset.SEDIMENT_SHORT_WAVE_FRACTION(1) = 0.3;
}

// The depths of the step and the surface, short-wave and bed heat of branch 1.
void surface_heat_of_branch(StepCase& c) {
    step::depth_tables(c.s());
    step::set_branch(c.s(), 1, 1);
    step::branch_surface_heat(*c.model);
}

struct ColumnRow {
    const char* what;
    Real sron;     // W/m^2
    Real ksed;     // W/m^2/deg C
    Real tsed;     // deg C
};

TEST(HeatBudget, ShortWaveDownTheColumnAndHeatFromTheBedOfALevelBranch) {
    const ColumnRow rows[] = {
        {"short wave only", 500.0, 0.0, 0.0},
        {"bed heat only", 0.0, 7.0, 4.0},
        {"both", 300.0, 2.5, 16.0},
    };
    for (const ColumnRow& row : rows) {
        StepCase c;
        ModelState& s = c.s();
        open_water_case(s);
        s.wb.SRON(1) = row.sron;
        s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = row.ksed;
        s.wbset.SEDIMENT_TEMPERATURE(1) = row.tsed;
        // Set-up leaves the bottom layer's width under the bed of a level
        // branch; the bed is where the bottom layer ends all the same.
        ASSERT_EQ(s.cell.CELL_WIDTH(8, 4), 10.0);
        surface_heat_of_branch(c);

        const Integer i = 4, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
        ASSERT_EQ(kt, 3);
        ASSERT_EQ(kb, 7);
        const Real S = s.seg.SURFACE_LAYER_THICKNESS(i);
        const Real area = 10.0 * 1000.0;  // width x length, m^2
        // Short wave leaving the surface layer, then absorbed layer by layer;
        // what reaches the bed of the bottom layer returns its share as heat.
        Real p = 0.55 * row.sron / C * std::exp(-0.5 * S) * area;
        for (Integer k = kt + 1; k <= kb; ++k) {
            const Real r = p * std::exp(-0.5);
            Real expected = p - r;
            if (k == kb) expected += 0.3 * r + area * (row.tsed - 10.0) * row.ksed / C;
            EXPECT_NEAR(s.cell.TEMPERATURE_SOURCE_SINK(k, i), expected, 1e-14) << row.what << ", layer " << k;
            p = r;
        }
        // Everything added to the cells is in the branch's energy sums.
        const Real sums = s.branch.ENERGY_SURFACE(1) + s.branch.ENERGY_SEDIMENT(1) + s.branch.ENERGY_ICE(1);
        EXPECT_NEAR(source_heat(s), sums, 1e-12 * std::max(1.0, std::fabs(sums))) << row.what;
    }
}

// A column that narrows with depth (12, 10, 8, .. 2 m): the short wave per
// unit width at depth z is I0 exp(-eta z), so a layer of width B between
// depths z1 and z2 absorbs B L I0 (exp(-eta z1) - exp(-eta z2)), and the bed
// exposed by the narrowing below it, (B - B_below) L, takes its share of the
// light that reaches its depth.  No recursion: each layer by its own depths.
TEST(HeatBudget, ShortWaveInANarrowingColumnFollowsBeerLambertTimesTheWidth) {
    setup_testing::CaseSpec spec;
    spec.width = [](int k, int) { return k >= 2 && k <= 7 ? 16.0 - 2.0 * k : 0.0; };
    StepCase c(spec);
    ModelState& s = c.s();
    open_water_case(s);
    const Real sron = 400.0, eta = 0.5, fsed = 0.3;
    s.wb.SRON(1) = sron;
    s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = 0.0;
    surface_heat_of_branch(c);

    const Integer i = 4, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
    ASSERT_GE(kb - kt, 3);
    const Real L = 1000.0;
    const Real i0 = 0.55 * sron / C;  // what the surface absorption lets through, per unit area
    auto light = [&](Real z) { return i0 * std::exp(-eta * z); };
    auto width = [&](Integer k) { return k <= kb ? s.cell.CELL_WIDTH(k, i) : 0.0; };
    Real z = s.seg.SURFACE_LAYER_THICKNESS(i);
    for (Integer k = kt + 1; k <= kb; ++k) {
        const Real z2 = z + s.wb.LAYER_THICKNESS(k, 1);
        const Real expected = width(k) * L * (light(z) - light(z2)) + fsed * (width(k) - width(k + 1)) * L * light(z2);
        EXPECT_NEAR(s.cell.TEMPERATURE_SOURCE_SINK(k, i), expected, 1e-13 * std::fabs(expected)) << "layer " << k;
        z = z2;
    }
}

// Layers of unequal thickness under one extinction: each passes on
// exp(-eta h) of its own thickness h, so the light at every depth still
// follows I0 exp(-eta z) (layers of one thickness share that fraction, and
// the light passed on must change with the thickness, not stay with the last).
TEST(HeatBudget, ShortWaveThroughLayersOfUnequalThicknessFollowsBeerLambert) {
    StepCase c({}, nullptr, [](ModelState& s) {
        const Real h[] = {1.0, 1.0, 1.0, 0.5, 1.5, 0.5, 0.5, 1.0};
        for (Integer k = 1; k <= 8; ++k) s.wb.LAYER_THICKNESS(k, 1) = h[k - 1];
    });
    ModelState& s = c.s();
    open_water_case(s);
    const Real sron = 400.0, eta = 0.5;
    s.wb.SRON(1) = sron;
    s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = 0.0;
    s.wbset.SEDIMENT_SHORT_WAVE_FRACTION(1) = 0.0;
    surface_heat_of_branch(c);

    const Integer i = 4, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
    ASSERT_GE(kb - kt, 3);
    ASSERT_NE(s.wb.LAYER_THICKNESS(kt + 1, 1), s.wb.LAYER_THICKNESS(kt + 2, 1));
    const Real area = 10.0 * 1000.0;
    auto light = [&](Real z) { return 0.55 * sron / C * std::exp(-eta * z) * area; };
    Real z = s.seg.SURFACE_LAYER_THICKNESS(i);
    for (Integer k = kt + 1; k <= kb; ++k) {
        const Real z2 = z + s.wb.LAYER_THICKNESS(k, 1);
        const Real expected = light(z) - light(z2);
        EXPECT_NEAR(s.cell.TEMPERATURE_SOURCE_SINK(k, i), expected, 1e-13 * std::fabs(expected)) << "layer " << k;
        z = z2;
    }
}

// A column that widens with depth (10 m over 15 m from layer 5 down): a cell
// over a wider one has water, not bed, beneath it.  The light passes its
// bottom whole (none is lost to a bed, none is made), and only the bed of the
// bottom layer exchanges heat.
TEST(HeatBudget, ColumnWideningWithDepthHasNoBedUnderItsNarrowLayers) {
    const ColumnRow rows[] = {
        {"short wave only", 500.0, 0.0, 0.0},
        {"bed heat only", 0.0, 7.0, 4.0},
    };
    for (const ColumnRow& row : rows) {
        StepCase c;
        ModelState& s = c.s();
        open_water_case(s);
        s.wb.SRON(1) = row.sron;
        s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = row.ksed;
        s.wbset.SEDIMENT_TEMPERATURE(1) = row.tsed;
        const Integer i = 4;
        for (Integer k = 5; k <= 8; ++k) s.cell.CELL_WIDTH(k, i) = 15.0;
        surface_heat_of_branch(c);

        const Integer kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
        ASSERT_EQ(kt, 3);
        ASSERT_EQ(kb, 7);
        const Real S = s.seg.SURFACE_LAYER_THICKNESS(i);
        Real p = 0.55 * row.sron / C * std::exp(-0.5 * S) * 10.0 * 1000.0;
        for (Integer k = kt + 1; k <= kb; ++k) {
            const Real r = p * std::exp(-0.5);
            Real expected = p - r;
            if (k == kb) expected += 0.3 * r + 15.0 * 1000.0 * (row.tsed - 10.0) * row.ksed / C;
            EXPECT_NEAR(s.cell.TEMPERATURE_SOURCE_SINK(k, i), expected, 1e-14) << row.what << ", layer " << k;
            p = r;
        }
    }
}

TEST(HeatBudget, SingleLayerSegmentTakesTheWholeFootprintForTheBed) {
    StepCase c;
    ModelState& s = c.s();
    open_water_case(s);
    s.wb.SRON(1) = 400.0;
    s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = 5.0;
    s.wbset.SEDIMENT_TEMPERATURE(1) = 20.0;
    const Integer i = 4, kt = s.wb.KTWB(1);
    s.seg.BOTTOM_LAYER(i) = kt;
    s.seg.SINGLE_LAYER_SEGMENT(i) = true;
    step::depth_tables(s);
    step::set_branch(s, 1, 1);
    // Surface exchange aside: difference of the surface cell with and
    // without the bed terms.
    step::branch_surface_heat(*c.model);
    const Real with_bed = s.cell.TEMPERATURE_SOURCE_SINK(kt, i);
    const Real S = s.seg.SURFACE_LAYER_THICKNESS(i);
    const Real sw = 0.55 * 400.0 / C * std::exp(-0.5 * S) * 10.0 * 1000.0;
    const Real bed = 0.3 * sw + 10.0 * (20.0 - 10.0) * 5.0 / C * 1000.0;
    s.cell.TEMPERATURE_SOURCE_SINK.fill(0.0);
    s.wbset.SEDIMENT_SHORT_WAVE_FRACTION(1) = 0.0;
    s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = 0.0;
    step::branch_surface_heat(*c.model);
    EXPECT_NEAR(with_bed - s.cell.TEMPERATURE_SOURCE_SINK(kt, i), bed, 1e-14);
    for (Integer k = kt + 1; k <= s.dims.NLAYERS; ++k) EXPECT_EQ(s.cell.TEMPERATURE_SOURCE_SINK(k, i), 0.0);
}

TEST(HeatBudget, ExchangeOffLeavesOnlyTheBoundaryHeat) {
    StepCase c({}, [](Dimensions& d) { d.NTRIBUTARIES = 1; }, [](ModelState& s) { s.rel.ITR(1) = 5; });
    ModelState& s = c.s();
    open_water_case(s);
    s.wb.SRON(1) = 500.0;
    s.wbset.SEDIMENT_HEAT_COEFFICIENT(1) = 7.0;
    s.wb.HEAT_EXCHANGE_OFF(1) = true;
    s.wb.ICE_COVER_ON(1) = true;
    s.run.TRIBUTARIES_PRESENT = true;
    s.run.NTRIBUTARIES_THIS_STEP = 1;
    s.rel.TRIBUTARY_BRANCH(1) = 1;
    s.rel.ITR(1) = 5;
    s.rel.QTR(1) = 2.0;
    s.rel.TTR(1) = 20.0;
    s.rel.TRIBUTARY_TOP_LAYER(1) = 4;
    s.rel.TRIBUTARY_BOTTOM_LAYER(1) = 4;
    s.rel.TRIBUTARY_LAYER_FRACTION(4, 1) = 1.0;
    DEPTH_TABLES_AND_HEAT_BUDGET(*c.model);
    EXPECT_DOUBLE_EQ(source_heat(s), 40.0 * s.run.DLT);
    EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE_SOURCE_SINK(4, 5), 40.0);
    EXPECT_EQ(s.branch.ENERGY_SURFACE(1), 0.0);
    EXPECT_EQ(s.branch.ENERGY_SEDIMENT(1), 0.0);
}

// One flow across the branch's boundaries per row: the cells it heats or
// cools, its energy sum and its volume sum.
struct FlowRow {
    const char* what;
    std::function<void(ModelState&)> set;
    Integer k, i;     // the cell of the expected source (0: none anywhere)
    Real source;      // deg C m^3/s
    std::function<Real(ModelState&)> energy, volume;
    Real volume_rate; // m^3/s
};

TEST(BoundaryHeat, EveryFlowCarriesTheTemperatureOfWhereItComesFrom) {
    using S = ModelState;
    const FlowRow rows[] = {
        {"evaporation", [](S& s) { s.wb.EVAPORATION_ON(1) = true; s.seg.EV(4) = 0.01; }, 3, 4, -0.11,
         [](S& s) { return s.branch.ENERGY_EVAPORATION(1); }, [](S& s) { return s.branch.VOLEV(1); }, -0.01},
        {"precipitation", [](S& s) { s.wb.PRECIPITATION_ON(1) = true; s.seg.PR(5) = 0.02; s.branch.PRECIPITATION_TEMPERATURE(1) = 15.0; },
         3, 5, 0.3, [](S& s) { return s.branch.ENERGY_PRECIPITATION(1); },
         [](S& s) { return s.branch.VOLUME_PRECIPITATION(1); }, 0.02},
        {"tributary in", [](S& s) { s.rel.QTR(1) = 2.0; }, 5, 4, 40.0,
         [](S& s) { return s.branch.ENERGY_TRIBUTARY(1); }, [](S& s) { return s.branch.VOLUME_TRIBUTARY(1); }, 2.0},
        {"tributary out", [](S& s) { s.rel.QTR(1) = -2.0; }, 5, 4, -2.0 * 11.0,
         [](S& s) { return s.branch.ENERGY_TRIBUTARY(1); }, [](S& s) { return s.branch.VOLUME_TRIBUTARY(1); }, -2.0},
        {"tributary above the first active segment", [](S& s) { s.rel.QTR(1) = 2.0; s.rel.ITR(1) = 1; s.branch.CUS(1) = 3; },
         5, 3, 40.0, [](S& s) { return s.branch.ENERGY_TRIBUTARY(1); },
         [](S& s) { return s.branch.VOLUME_TRIBUTARY(1); }, 2.0},
        {"withdrawal", [](S& s) { s.rel.QWD(1) = 3.0; s.rel.QSW(5, 1) = 1.0; s.rel.QSW(6, 1) = 2.0; }, 6, 6, -2.0 * 11.0,
         [](S& s) { return s.branch.ENERGY_WITHDRAWAL(1); }, [](S& s) { return s.branch.VOLUME_WITHDRAWAL(1); }, -3.0},
        {"withdrawal without flow", [](S& s) { s.rel.QWD(1) = 0.0; s.rel.QSW(5, 1) = 1.0; }, 0, 0, 0.0,
         [](S& s) { return s.branch.ENERGY_WITHDRAWAL(1); }, [](S& s) { return s.branch.VOLUME_WITHDRAWAL(1); }, 0.0},
        {"upstream inflow", [](S& s) { s.branch.QIN(1) = 5.0; s.branch.TIN(1) = 12.0; s.branch.INFLOW_LAYER_FRACTION(4, 1) = 1.0; },
         4, 2, 60.0, [](S& s) { return s.branch.ENERGY_INFLOW(1); }, [](S& s) { return s.branch.VOLUME_INFLOW(1); }, 5.0},
        {"downstream outflow", [](S& s) { s.branch.QOUT(6, 1) = 4.0; s.branch.DOWNSTREAM_FLOW_BOUNDARY(1) = true; },
         6, 7, -44.0, [](S& s) { return s.branch.ENERGY_OUTFLOW(1); }, [](S& s) { return s.branch.VOLUME_OUTFLOW(1); }, -4.0},
    };
    for (const FlowRow& row : rows) {
        StepCase c({}, [](Dimensions& d) { d.NTRIBUTARIES = 1; d.NWITHDRAWALS = 1; },
                   [](ModelState& s) { s.rel.ITR(1) = 4; s.rel.IWD(1) = 6; });
        ModelState& s = c.s();
        s.cell.TEMPERATURE.fill(11.0);
        s.run.TRIBUTARIES_PRESENT = true;
        s.run.NTRIBUTARIES_THIS_STEP = 1;
        s.rel.TRIBUTARY_BRANCH(1) = 1;
        s.rel.ITR(1) = 4;
        s.rel.TTR(1) = 20.0;
        s.rel.TRIBUTARY_TOP_LAYER(1) = 5;
        s.rel.TRIBUTARY_BOTTOM_LAYER(1) = 5;
        s.rel.TRIBUTARY_LAYER_FRACTION(5, 1) = 1.0;
        s.run.WITHDRAWALS_PRESENT = true;
        s.run.NWITHDRAWALS_THIS_STEP = 1;
        s.rel.WITHDRAWAL_BRANCH(1) = 1;
        s.rel.IWD(1) = 6;
        s.rel.WITHDRAWAL_ZONE_TOP_LAYER(1) = 5;
        s.rel.WITHDRAWAL_ZONE_BOTTOM_LAYER(1) = 6;
        row.set(s);
        step::set_branch(s, 1, 1);
        step::branch_boundary_heat(*c.model);
        if (row.k > 0) { EXPECT_NEAR(s.cell.TEMPERATURE_SOURCE_SINK(row.k, row.i), row.source, 1e-12) << row.what; }
        EXPECT_NEAR(row.energy(s), source_heat(s), 1e-9) << row.what;
        EXPECT_NEAR(row.volume(s), row.volume_rate * s.run.DLT, 1e-9) << row.what;
    }
}

TEST(BoundaryHeat, DownstreamHeadFeedsTheCurrentJoinedSegment) {
    // Branch 2 (segments 9..12) ends at an internal head joined to segment 3
    // of branch 1, whose first active segment has moved to 4.
    setup_testing::CaseSpec spec;
    spec.nsegments = 14;
    spec.branches = {{2, 7}, {9, 12, 0, 3}};
    spec.waterbodies = {{1, 2}};
    StepCase c(spec);
    ModelState& s = c.s();
    ASSERT_TRUE(s.branch.DOWNSTREAM_INTERNAL_HEAD(2));
    s.branch.CUS(1) = 4;
    step::downstream_head_links(s);
    EXPECT_EQ(s.branch.CURRENT_DOWNSTREAM_HEAD_SEGMENT(2), 4);
    const Integer kt = s.wb.KTWB(1);
    for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(13); ++k) {
        s.branch.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(k, 2) = 600.0;
        s.branch.DOWNSTREAM_HEAD_LAYER_VOLUME(k, 2) = 60.0;
    }
    step::set_branch(s, 1, 2);
    step::branch_boundary_heat(*c.model);
    for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(13); ++k) {
        EXPECT_EQ(s.cell.TEMPERATURE_SOURCE_SINK(k, 3), 0.0) << "inactive segment, layer " << k;
        EXPECT_DOUBLE_EQ(s.cell.TEMPERATURE_SOURCE_SINK(k, 4), 10.0) << "layer " << k;
    }
}

TEST(BoundaryHeat, InternalHeadFlowsOfTheStepBecomeTheNextStepsTransfers) {
    setup_testing::CaseSpec spec;
    spec.nsegments = 14;
    spec.branches = {{2, 7}, {9, 12, 0, 3}};
    spec.waterbodies = {{1, 2}};
    StepCase c(spec);
    ModelState& s = c.s();
    const Integer kt = s.wb.KTWB(1);
    for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(13); ++k) {
        s.branch.DOWNSTREAM_HEAD_LAYER_FLOW(k, 2) = 0.5 * k;
        s.cell.TEMPERATURE(k, 12) = 9.0;
    }
    step::set_branch(s, 1, 2);
    step::branch_boundary_heat(*c.model);
    step::end_of_step_copies(s);
    for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(13); ++k) {
        EXPECT_DOUBLE_EQ(s.branch.DOWNSTREAM_HEAD_LAYER_VOLUME(k, 2), 0.5 * k * s.run.DLT) << "layer " << k;
        EXPECT_DOUBLE_EQ(s.branch.DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER(k, 2), 0.5 * k * 9.0 * s.run.DLT) << "layer " << k;
    }
    EXPECT_DOUBLE_EQ(s.branch.VOLUME_DOWNSTREAM_HEAD(2), -s.run.DLT * [&] {
        Real q = 0.0;
        for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(12); ++k) q += 0.5 * k;
        return q;
    }());
}

TEST(Ice, SupercooledOpenWaterThinnerThanTheThinnestIceIsIgnored) {
    StepCase c;
    ModelState& s = c.s();
    open_water_case(s);
    s.wb.ICE_COVER_ON(1) = true;
    s.wb.DETAILED_ICE_BALANCE(1) = true;
    const Integer kt = s.wb.KTWB(1);
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.cell.TEMPERATURE(kt, i) = -0.01;
        s.cell.WATER_DENSITY(kt, i) = 1000.0;
        s.seg.SURFACE_LAYER_THICKNESS_OLD(i) = 0.5;
    }
    // -0.01 deg C over 0.5 m freezes 0.000069 m of ice: below 0.005 m.
    step::set_branch(s, 1, 1);
    s.cell.TEMPERATURE_SOURCE_SINK.fill(0.0);
    s.branch.ENERGY_ICE(1) = 0.0;
    step::branch_surface_heat(*c.model);
    EXPECT_EQ(s.branch.ENERGY_ICE(1), 0.0);
    for (Integer i = 2; i <= 7; ++i) {
        EXPECT_EQ(s.seg.ICETH(i), 0.0);
        EXPECT_FALSE(s.seg.ICE_COVERED(i));
    }
    // Much colder water freezes: the cold given to the ice warms the water
    // back to 0 deg C.
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) s.cell.TEMPERATURE(kt, i) = -5.0;
    s.cell.TEMPERATURE_SOURCE_SINK.fill(0.0);
    s.branch.ENERGY_SURFACE(1) = s.branch.ENERGY_SEDIMENT(1) = s.branch.ENERGY_ICE(1) = 0.0;
    step::set_branch(s, 1, 1);
    step::branch_surface_heat(*c.model);
    const Real ice = 5.0 * 1000.0 * 4186.0 * 0.5 / 305492412.0;
    EXPECT_NEAR(s.seg.ICETH(4), ice, 1e-12);
    EXPECT_NEAR(source_heat(s), s.branch.ENERGY_ICE(1) + s.branch.ENERGY_SURFACE(1) + s.branch.ENERGY_SEDIMENT(1),
                1e-9 * std::fabs(s.branch.ENERGY_ICE(1)));
    EXPECT_GT(s.branch.ENERGY_ICE(1), 0.0);
    EXPECT_TRUE(s.seg.ICE_COVERED(4));
    EXPECT_EQ(s.seg.WIND_STRESS_FACTOR(4), 0.0);
}

// The air's part of the surface fluxes is shared by the segments of a branch
// while their wind sheltering is the same: every segment's fluxes must still
// be those of its own sheltering and surface temperature, with forced and
// with free convection.
TEST(HeatBudget, EverySegmentsSurfaceFluxesFollowItsOwnWindSheltering) {
    for (bool free_convection : {false, true}) {
        StepCase c;
        ModelState& s = c.s();
        open_water_case(s);
        s.wb.SRON(1) = 200.0;
        s.wb.TAIR(1) = 14.0;
        s.wb.TDEW(1) = 6.0;
        s.wb.WIND(1) = 4.0;
        s.wb.FREE_CONVECTION_EVAPORATION(1) = free_convection;
        s.wbset.WIND_HEIGHT(1) = 10.0;
        s.wbset.WIND_FUNCTION_CONSTANT(1) = 9.2;
        s.wbset.WIND_FUNCTION_SLOPE(1) = 0.46;
        s.wbset.WIND_FUNCTION_EXPONENT(1) = 2.0;
        const Real sheltering[] = {1.0, 1.0, 1.0, 0.5, 0.5, 0.8, 1.0, 1.0};
        const Integer kt = s.wb.KTWB(1);
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
            s.seg.WIND_SHELTERING(i) = sheltering[i - 1];
            s.cell.TEMPERATURE(kt, i) = 9.0 + 2.0 * i;
        }
        surface_heat_of_branch(c);
        for (Integer i = s.run.IUPSTREAM_SEGMENT; i <= s.run.IDOWNSTREAM_SEGMENT; ++i) {
            const Real evaporation = s.seg.EVAPORATIVE_HEAT_FLUX(i), conduction = s.seg.CONDUCTIVE_HEAT_FLUX(i);
            s.run.ISEGMENT = i;
            SURFACE_HEAT_FLUXES(s, s.cell.TEMPERATURE(kt, i));
            EXPECT_EQ(evaporation, s.seg.EVAPORATIVE_HEAT_FLUX(i)) << "segment " << i << ", free " << free_convection;
            EXPECT_EQ(conduction, s.seg.CONDUCTIVE_HEAT_FLUX(i)) << "segment " << i << ", free " << free_convection;
        }
    }
}

TEST(Ice, AnIceSurfaceSearchThatDoesNotSettleWarnsOnceAndKeepsItsLastValue) {
    StepCase c;
    ModelState& s = c.s();
    open_water_case(s);
    s.wb.ICE_COVER_ON(1) = true;
    s.wb.DETAILED_ICE_BALANCE(1) = true;
    s.wb.TAIR(1) = -20.0;
    s.wb.SRON(1) = 0.0;
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.seg.ICETH(i) = 0.001;  // so thin that the relaxation overshoots
        s.seg.ICE_COVERED(i) = true;
        s.cell.TEMPERATURE(s.wb.KTWB(1), i) = 0.0;
    }
    step::set_branch(s, 1, 1);
    step::branch_surface_heat(*c.model);
    step::set_branch(s, 1, 1);
    step::branch_surface_heat(*c.model);
    const std::string wrn = c.read("hs.wrn");
    EXPECT_TRUE(s.run.WARNING_WRITTEN);
    EXPECT_NE(wrn.find("Ice surface temperature not converged in segment 2 "), std::string::npos) << wrn;
    EXPECT_EQ(wrn.find("not converged", wrn.find("not converged") + 1), std::string::npos) << "warned once: " << wrn;
    for (Integer i = 2; i <= 7; ++i) EXPECT_TRUE(std::isfinite(s.seg.ICETH(i)));
}

}  // namespace
}  // namespace hs
