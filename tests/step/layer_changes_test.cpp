// Surface layers and segments added and removed as the level moves: the new
// grid against hand values, the notices, the heat that stays accounted for,
// and the fatal stop when a branch runs out of segments.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/errors.hpp"
#include "step/step.hpp"
#include "step/step_internal.hpp"
#include "step_fixture.hpp"

namespace hs {
namespace {

using setup_testing::CaseSpec;
using step_testing::StepCase;

// Puts the water surface of every segment of waterbody 1 at deviation z
// below the top of its surface layer.
void set_surface(ModelState& s, Real z) {
    // Z counts downward from the top of the surface layer, so a negative z stands above it: with a
    // 1 m layer, z = -0.9 gives a thickness of 1.9 m and, at a width of 10 m, a cell area of 19
    // m^2. Thickness, area and volume all follow from Z and must be set with it, or the layer
    // changes start from a surface that contradicts itself.
    const Integer kt = s.wb.KTWB(1);
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.seg.Z(i) = z;
        s.seg.SURFACE_LAYER_THICKNESS(i) = s.wb.LAYER_THICKNESS(kt, 1) - z;
        s.seg.SURFACE_CELL_AREA(i) = s.cell.CELL_WIDTH(kt, i) * s.seg.SURFACE_LAYER_THICKNESS(i);
        s.seg.SURFACE_CELL_VOLUME(i) = s.seg.SURFACE_CELL_AREA(i) * s.seg.SEGMENT_LENGTH(i);
    }
}

void layered_temperature(ModelState& s) {
    // Each layer gets its own temperature, 13 in layer 3 and 14 in layer 4, so a value shows which
    // layer it came from. Both temperature arrays are filled so that they agree before the step.
    for (Integer k = 1; k <= s.dims.NLAYERS; ++k)
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) s.cell.T2(k, i) = s.cell.TEMPERATURE(k, i) = 10.0 + k;
}

TEST(LayerChanges, RisingSurfaceOpensALayerOnTop) {
    StepCase c;
    ModelState& s = c.s();
    layered_temperature(s);
    ASSERT_EQ(s.wb.KTWB(1), 3);
    // The surface goes 0.9 m above the top of layer 3. Opening layer 2, which is 1 m thick, turns
    // the deviation into -0.9 + 1.0 = 0.1 and leaves 0.9 m of water in the new layer.
    set_surface(s, -0.9);
    const Real heat = c.heat(1);
    const Integer cells = s.run.ACTIVE_CELL_COUNT;
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 2);
    for (Integer i = 1; i <= 8; ++i) {
        EXPECT_NEAR(s.seg.Z(i), 0.1, 1e-12);
        EXPECT_NEAR(s.seg.SURFACE_LAYER_THICKNESS(i), 0.9, 1e-12);
    }
    EXPECT_NEAR(s.seg.SURFACE_CELL_AREA(4), 9.0, 1e-12);
    EXPECT_EQ(s.cell.T2(2, 4), s.cell.T2(3, 4));
    // The 19 m^2 section at 13 deg C is only divided, into 9 m^2 in layer 2 and 10 m^2 in layer 3
    // at the same temperature, so the heat must not change.
    EXPECT_NEAR(c.heat(1), heat, 1e-9 * heat);
    // One new cell for each of the active segments 2 to 7; the boundary segments 1 and 8 get the
    // new surface too but are not counted.
    EXPECT_EQ(s.run.ACTIVE_CELL_COUNT, cells + 6);
    EXPECT_EQ(s.seg.SINGLE_LAYER_SEGMENT(4), false);
    EXPECT_EQ(c.read("snp1.opt"), "\n *************   Add layer 2 at Julian day = 100.000    NIT = 0*************\n");
}

// The new surface cell holds the water of the cell below, and with it what
// is derived from that water: its pH and carbonate species (which only a
// kinetics step recomputes, and the surface's carbon dioxide exchange reads
// before it), and every other derived quantity the outputs print.
TEST(LayerChanges, ANewSurfaceCellHoldsTheDerivedValuesOfTheWaterBelow) {
    StepCase c;
    ModelState& s = c.s();
    layered_temperature(s);
    auto& q = s.conc;
    ASSERT_FALSE(q.DERIVED_CONCENTRATION.empty());
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i)
        for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd) {
            // Layer 2 starts at zero while every quantity and segment of layer 3 has its own
            // value, so a missed copy, or one from the wrong segment or quantity, cannot pass by
            // chance.
            q.DERIVED_CONCENTRATION(2, i, jd) = 0.0;  // never active yet
            q.DERIVED_CONCENTRATION(3, i, jd) = 0.5 * jd + 0.01 * i;
        }
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        q.DERIVED_PH(3, i) = 7.9;
        q.DERIVED_CARBON_DIOXIDE(3, i) = 0.42;
    }
    set_surface(s, -0.9);
    step::waterbody_layer_changes(*c.model, 1);
    ASSERT_EQ(s.wb.KTWB(1), 2);
    for (Integer i = 2; i <= 7; ++i) {
        EXPECT_EQ(q.DERIVED_PH(2, i), 7.9) << "segment " << i;
        EXPECT_EQ(q.DERIVED_CARBON_DIOXIDE(2, i), 0.42) << "segment " << i;
        for (Integer jd = 1; jd <= Dimensions::NDERIVED_CONSTITUENTS; ++jd)
            EXPECT_EQ(q.DERIVED_CONCENTRATION(2, i, jd), q.DERIVED_CONCENTRATION(3, i, jd))
                << "segment " << i << ", derived quantity " << jd;
    }
}

// The threshold itself does not count as crossed: -0.85 leaves surface layer 3 in place, while
// -0.9 in the tests above opens layer 2.
TEST(LayerChanges, SurfaceExactlyAtTheAdditionThresholdAddsNothing) {
    StepCase c;
    ModelState& s = c.s();
    set_surface(s, -0.85);
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 3);
    EXPECT_EQ(c.read("snp1.opt"), "");
}

TEST(LayerChanges, TwoAdditionsInOneStepWriteTwoNotices) {
    CaseSpec spec;
    spec.elws = 104.5;  // surface layer 4
    StepCase c(spec);
    ModelState& s = c.s();
    ASSERT_EQ(s.wb.KTWB(1), 4);
    // The first addition brings the deviation from -1.9 to -0.9, which is still past the
    // threshold, so a second must follow in the same call and bring it to 0.1. Stopping after one
    // would leave the surface in layer 3.
    set_surface(s, -1.9);  // 1.9 m above the top of layer 4
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 2);
    EXPECT_NEAR(s.seg.Z(4), 0.1, 1e-12);
    const std::string snp = c.read("snp1.opt");
    EXPECT_NE(snp.find("Add layer 3 at"), std::string::npos) << snp;
    EXPECT_NE(snp.find("Add layer 2 at"), std::string::npos) << snp;
}

TEST(LayerChanges, FallingSurfaceMergesTheSurfaceLayerIntoTheOneBelow) {
    StepCase c;
    ModelState& s = c.s();
    layered_temperature(s);
    // Only 0.3 m of water is left in layer 3. Merged into layer 4 the deviation becomes 0.7 - 1.0
    // = -0.3, measured from the top of layer 4, and the thickness 1.3 m.
    set_surface(s, 0.7);
    const Real heat = c.heat(1);
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 4);
    EXPECT_NEAR(s.seg.Z(4), -0.3, 1e-12);
    EXPECT_NEAR(s.seg.SURFACE_LAYER_THICKNESS(4), 1.3, 1e-12);
    EXPECT_NEAR(s.seg.SURFACE_CELL_AREA(4), 13.0, 1e-12);
    // The mixed temperature is weighted by area: 10 m^2 at 14 and 3 m^2 at 13 give 179 / 13, about
    // 13.77. A plain mean of 13.5 would break the heat check that follows.
    EXPECT_NEAR(s.cell.T2(4, 4), (14.0 * 10.0 + 13.0 * 3.0) / 13.0, 1e-12);
    EXPECT_NEAR(c.heat(1), heat, 1e-12 * heat);
    EXPECT_EQ(c.read("snp1.opt"), "\n *************Subtract layer 3 at Julian day =100.000 NIT = 0\n");
}

// Segments 2 and 3 end `missing` layers above the others (bottom layer 7).
CaseSpec shallow_head(Real elws, int missing = 2, int minimum_layers = 3) {
    CaseSpec spec;
    spec.elws = elws;
    spec.branches = {{2, 7, 0, 0, 0.0, minimum_layers}};
    // The first layer without width is 8 - missing, so segments up to 3 end at layer 7 - missing.
    // With missing = 2 they have width in layers 2 to 5, the others in layers 2 to 7.
    spec.width = [missing](int k, int i) { return k >= 2 && k < (i <= 3 ? 8 - missing : 8) ? 10.0 : 0.0; };
    return spec;
}

TEST(SegmentChanges, SegmentsAtTheHeadWithTooFewLayersAreDroppedAndLeaveTheTotals) {
    struct Row {
        const char* what;
        int missing, minimum_layers;
    };
    // Both rows start active and fall short once the surface layer moves from 3 to 4. With bottom
    // layer 5 the column goes from three layers to two, under a minimum of 3; with bottom layer 3
    // it goes from one layer to none, under a minimum of 1.
    const Row rows[] = {{"columns of two layers", 2, 3}, {"columns of a single layer", 4, 1}};
    for (const Row& row : rows) {
        StepCase c(shallow_head(105.5, row.missing, row.minimum_layers));
        ModelState& s = c.s();
        ASSERT_EQ(s.seg.BOTTOM_LAYER(2), 7 - row.missing) << row.what;
        ASSERT_EQ(s.branch.CUS(1), 2) << row.what;
        layered_temperature(s);
        set_surface(s, 0.7);
        // The flag has to match the bottom layers of the case: it is true only where the column
        // ends in surface layer 3, which happens in the second row alone.
        for (Integer i = 1; i <= 8; ++i) s.seg.SINGLE_LAYER_SEGMENT(i) = s.seg.BOTTOM_LAYER(i) == 3;
        // Heat held by dropped segments must leave the initial energy as well as the current
        // total. The difference of the two therefore stays the same, although each of them
        // changes.
        const Real held = s.branch.ENERGY_INITIAL(1) - c.heat(1);
        step::waterbody_layer_changes(*c.model, 1);
        EXPECT_EQ(s.wb.KTWB(1), 4) << row.what;
        EXPECT_EQ(s.branch.CUS(1), 4) << row.what;
        EXPECT_NEAR(s.branch.ENERGY_INITIAL(1) - c.heat(1), held, 1e-9 * std::fabs(c.heat(1))) << row.what;
        // Covers layers 4 and 5 of the first row. In the second row the column ends at layer 3,
        // above the new surface layer, and the loop has nothing to visit.
        for (Integer k = 4; k <= 7 - row.missing; ++k) EXPECT_EQ(s.cell.T2(k, 3), 0.0) << row.what;
        const std::string snp = c.read("snp1.opt");
        EXPECT_NE(snp.find("\n                  Subtract segments 2 through 3\n"), std::string::npos) << snp;
    }
}

TEST(SegmentChanges, RisingSurfaceActivatesTheHeadSegmentsAgain) {
    // At this level the surface is in layer 4, and segments 2 and 3 have only layers 4 and 5, one
    // short of the minimum of 3. Opening layer 3 gives them the third layer, so the first active
    // segment moves from 4 back to 2.
    StepCase c(shallow_head(104.5));
    ModelState& s = c.s();
    ASSERT_EQ(s.wb.KTWB(1), 4);
    ASSERT_EQ(s.branch.CUS(1), 4);
    layered_temperature(s);
    set_surface(s, -0.9);
    // The water of the segments that return brings heat into the grid. It must enter the initial
    // energy by the same amount, or the energy balance would show it as an error.
    const Real held = s.branch.ENERGY_INITIAL(1) - c.heat(1);
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 3);
    EXPECT_EQ(s.branch.CUS(1), 2);
    EXPECT_EQ(s.cell.T2(4, 2), s.cell.T2(4, 4));
    EXPECT_NEAR(s.seg.SURFACE_CELL_AREA(2), s.seg.SURFACE_CELL_AREA(4), 1e-12);
    EXPECT_NEAR(s.branch.ENERGY_INITIAL(1) - c.heat(1), held, 1e-9 * std::fabs(c.heat(1)));
    const std::string snp = c.read("snp1.opt");
    EXPECT_NE(snp.find("\n                  Add segments 2 through 3\n"), std::string::npos) << snp;
}

TEST(SegmentChanges, ABranchLeftWithOneSegmentStopsTheRun) {
    CaseSpec spec;
    spec.branches = {{2, 7, 0, 0, 0.0, 4}};
    // Segments 2 to 6 end at layer 6 and segment 7 at layer 7, with a minimum of four layers. With
    // the surface in layer 3 all have enough; once it is in layer 4 the first five have three
    // layers and only segment 7 still has four.
    spec.width = [](int k, int i) { return k >= 2 && k < (i <= 6 ? 7 : 8) ? 10.0 : 0.0; };
    StepCase c(spec);
    ModelState& s = c.s();
    ASSERT_EQ(s.branch.CUS(1), 2);
    set_surface(s, 0.7);
    try {
        step::waterbody_layer_changes(*c.model, 1);
        FAIL() << "no stop";
    } catch (const ModelStop& e) {
        // All surfaces have the same deviation, and the message names the first of them, segment
        // 2. The layer it gives is 4, the surface layer after the subtraction.
        EXPECT_EQ(std::string(e.what()),
                  "Fatal error - insufficient segments in branch 1\n"
                  "Julian day = 100.00 water surface layer = 4\n"
                  "Minimum water surface located at segment 2 with a bottom layer at 6");
    }
}

TEST(Balances, VolumeWarningOnceAndOnlyAboveAThousandCubicMetres) {
    StepCase c;
    ModelState& s = c.s();
    s.wb.VOLUME_BALANCE_ON(1) = true;
    s.run.VOLUME_WARNING_ALLOWED = true;
    s.branch.BRANCH_STEP_VOLUME_CHANGE(1) = 1000.0;  // exactly the limit: no warning
    step::balances(*c.model);
    EXPECT_FALSE(s.run.WARNING_WRITTEN);
    // The spatial sum is 1000 and the temporal sum 0, so the error is the whole volume. The
    // percentage is temporal less spatial, the opposite sign to the volume error printed in the
    // warning.
    EXPECT_DOUBLE_EQ(s.wb.VOLUME_ERROR_PERCENT(1), -100.0);
    // The step changes add up over the calls: 1000 + 0.5 = 1000.5 passes the limit although this
    // step alone is tiny. The later 5000 passes it again and must add nothing to the file.
    s.branch.BRANCH_STEP_VOLUME_CHANGE(1) = 0.5;
    step::balances(*c.model);
    EXPECT_TRUE(s.run.WARNING_WRITTEN);
    s.branch.BRANCH_STEP_VOLUME_CHANGE(1) = 5000.0;
    step::balances(*c.model);
    EXPECT_EQ(c.read("hs.wrn"),
              "Computational warning at Julian day = 100.000\n"
              "spatial change  = 0.10005000E+04 m^3\n"
              "temporal change = 0.00000000E+00 m^3\n"
              "volume error    = 0.10005000E+04 m^3\n");
}

TEST(Balances, EnergyAndMassTotalsOfTheGrid) {
    StepCase c({}, [](Dimensions& d) { d.NGENERIC_CONSTITUENTS = 1; });
    ModelState& s = c.s();
    s.wb.ENERGY_BALANCE_ON(1) = true;
    s.wb.MASS_BALANCE_ON(1) = true;
    s.param.NACTIVE_CONSTITUENTS = 1;
    // The active constituent is number 2 at position 1 of the list, so the sums must be stored
    // under the constituent number and not under the position.
    s.param.ACTIVE_CONSTITUENT_LIST(1) = 2;
    layered_temperature(s);
    for (Integer k = 1; k <= 8; ++k)
        for (Integer i = 1; i <= 8; ++i) s.conc.CONCENTRATION_NEW(k, i, 2) = 2.0;
    s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(4, 4, 2) = 3.0;  // g/s
    s.branch.ENERGY_INITIAL(1) = 5.0;
    s.branch.ENERGY_SURFACE(1) = 7.0;
    step::balances(*c.model);
    EXPECT_DOUBLE_EQ(s.branch.ETBR(1), 12.0);
    EXPECT_NEAR(s.branch.ESBR(1), c.heat(1), 1e-9 * c.heat(1));
    Real volume = 0.0;
    // Each segment holds its partly filled surface cell and the four full cells of layers 4 to 7,
    // each 10 m wide, 1 m thick and 1000 m long.
    for (Integer i = 2; i <= 7; ++i) volume += s.seg.SURFACE_CELL_AREA(i) * 1000.0 + 4 * 10.0 * 1000.0;
    EXPECT_NEAR(s.branch.CMBRS(2, 1), 2.0 * volume, 1e-9 * volume);
    EXPECT_DOUBLE_EQ(s.branch.CMBRT(2, 1), 3.0 * s.run.DLT);
}

// The mass sums of several constituents are formed side by side; each must
// still equal, bit for bit, the sum of its own terms taken cell by cell down
// the columns, whatever the number of constituents (a full set of sums side
// by side, a remainder, or both) and with gaps in the active list.
class MassSumsSideBySide : public ::testing::TestWithParam<int> {};

TEST_P(MassSumsSideBySide, EqualTheSumsOfEachConstituentAlone) {
    const int nactive = GetParam();
    StepCase c({}, [](Dimensions& d) { d.NGENERIC_CONSTITUENTS = 12; });
    ModelState& s = c.s();
    s.wb.MASS_BALANCE_ON(1) = true;
    s.run.DLT = 37.0;
    s.param.NACTIVE_CONSTITUENTS = nactive;
    // Gives the increasing numbers 2, 4, 5, 8, 10, 11, 14, 16, 17, with gaps of uneven size.
    for (int n = 1; n <= nactive; ++n) s.param.ACTIVE_CONSTITUENT_LIST(n) = 2 * n - (n % 3 == 0 ? 1 : 0);
    for (Integer jc = 1; jc <= s.dims.NCONSTITUENTS; ++jc) {
        // The sum over time starts from a value other than zero because balances adds to it, while
        // the mass held is formed anew on each call.
        s.branch.CMBRT(jc, 1) = 1.0 / (3.0 + jc);
        for (Integer i = 1; i <= 8; ++i)
            for (Integer k = 1; k <= 8; ++k) {
                // These fractions are mostly not exact in binary, so a changed order of additions
                // can change the last bits and be caught by the exact comparison.
                s.conc.CONCENTRATION_NEW(k, i, jc) = 1.0 / (k + 7.0 * i + 0.3 * jc);
                s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) = (k % 2 ? 1.0 : -0.7) / (i + 0.1 * jc);
                s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) = 1e-6 * (k - i) / (jc + 0.5);
            }
    }
    const Integer kt = s.wb.KTWB(1);
    std::vector<Real> held, passed;
    for (int n = 1; n <= nactive; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        // The expected sums are formed before balances runs, since it overwrites the starting
        // value read here.
        Real h = 0.0, p = s.branch.CMBRT(jc, 1);
        for (Integer i = s.branch.CUS(1); i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(1); ++i)
            for (Integer k = kt; k <= s.seg.BOTTOM_LAYER(i); ++k) {
                const Real v = s.seg.SEGMENT_LENGTH(i) * (k == kt ? s.seg.SURFACE_CELL_AREA(i) : s.cell.CELL_AREA(k, i));
                h += s.conc.CONCENTRATION_NEW(k, i, jc) * v;
                // The boundary source is already a rate for the whole cell, while the kinetic
                // source is per unit volume and is multiplied by v. The grouping matters too:
                // multiplying each part by the timestep separately could round differently.
                p += (s.conc.CONSTITUENT_BOUNDARY_SOURCE_SINK(k, i, jc) + s.conc.CONSTITUENT_KINETIC_SOURCE_SINK(k, i, jc) * v) *
                     s.run.DLT;
            }
        held.push_back(h);
        passed.push_back(p);
    }
    step::balances(*c.model);
    for (int n = 1; n <= nactive; ++n) {
        const Integer jc = s.param.ACTIVE_CONSTITUENT_LIST(n);
        EXPECT_EQ(s.branch.CMBRS(jc, 1), held[static_cast<std::size_t>(n - 1)]) << "constituent " << jc;
        EXPECT_EQ(s.branch.CMBRT(jc, 1), passed[static_cast<std::size_t>(n - 1)]) << "constituent " << jc;
    }
    // The index is left at the number of active constituents, not at the last constituent number:
    // 3 and not 5 when three are active.
    EXPECT_EQ(s.run.ICONSTITUENT, nactive);
}

INSTANTIATE_TEST_SUITE_P(ActiveCounts, MassSumsSideBySide, ::testing::Values(1, 2, 3, 4, 5, 7, 8, 9));

}  // namespace
}  // namespace hs

namespace hs {
namespace {

using setup_testing::CaseSpec;
using step_testing::StepCase;

CaseSpec sloped() {
    CaseSpec spec;
    // The fifth value is the slope, which these tests need to be other than zero; the last lets a
    // column of one layer stay active.
    spec.branches = {{2, 7, 0, 0, 0.0001, 1}};
    return spec;
}

// Uses the arithmetic of set_surface under another name: reopening the unnamed namespace within hs
// in one translation unit continues the same namespace, so the same signature could not be defined
// twice.
void put_surface(ModelState& s, Real z) {
    const Integer kt = s.wb.KTWB(1);
    for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) {
        s.seg.Z(i) = z;
        s.seg.SURFACE_LAYER_THICKNESS(i) = s.wb.LAYER_THICKNESS(kt, 1) - z;
        s.seg.SURFACE_CELL_AREA(i) = s.cell.CELL_WIDTH(kt, i) * s.seg.SURFACE_LAYER_THICKNESS(i);
        s.seg.SURFACE_CELL_VOLUME(i) = s.seg.SURFACE_CELL_AREA(i) * s.seg.SEGMENT_LENGTH(i);
    }
}

TEST(SlopedBranch, BottomRaisedBackTowardItsInitialLayerWhenALayerIsAdded) {
    StepCase c(sloped());
    ModelState& s = c.s();
    ASSERT_NE(s.branch.BRANCH_SLOPE(1), 0.0);
    const Integer initial = static_cast<Integer>(s.seg.INITIAL_BOTTOM_LAYER(4));
    // Only segment 4 is moved from its initial bottom layer. It must come back up by one as layer
    // 2 opens, while segment 5, already at its initial layer, must stay and cause no second line
    // in the warnings.
    s.seg.BOTTOM_LAYER(4) = initial + 1;  // lowered earlier in the run
    put_surface(s, -0.9);
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.wb.KTWB(1), 2);
    EXPECT_EQ(s.seg.BOTTOM_LAYER(4), initial);
    EXPECT_EQ(s.seg.BOTTOM_LAYER(5), static_cast<Integer>(s.seg.INITIAL_BOTTOM_LAYER(5)));
    EXPECT_EQ(c.read("hs.wrn"), "Raising bottom layer at segment        4 on iteration        0 at Julian day 100.000\n");
    EXPECT_TRUE(s.run.WARNING_WRITTEN);
}

TEST(SlopedBranch, ColumnsAboveTheNewSurfaceLayerAreLoweredExceptTheOneOfTheHighestSurface) {
    StepCase c(sloped());
    ModelState& s = c.s();
    // Segments 3 and 5 end in the surface layer; segment 5 holds the
    // largest surface deviation.
    for (Integer i : {3, 5}) {
        // Both columns end in layer 3, so they would lie wholly above the surface once it moves to
        // layer 4. Segment 3 is lowered to reach it; segment 5 is kept by the larger deviation set
        // below.
        s.seg.BOTTOM_LAYER(i) = 3;
        s.seg.SINGLE_LAYER_SEGMENT(i) = true;
    }
    put_surface(s, 0.7);
    s.seg.Z(5) = 0.75;
    // A count other than zero shows that the warning prints the current iteration.
    s.run.NIT = 12;
    step::waterbody_layer_changes(*c.model, 1);
    EXPECT_EQ(s.seg.BOTTOM_LAYER(3), 4);
    EXPECT_EQ(s.seg.BOTTOM_LAYER(5), 3);
    // Segment 5 keeps its single layer above the new surface layer and so
    // cuts off the branch upstream of it.
    EXPECT_EQ(s.branch.CUS(1), 6);
    EXPECT_EQ(c.read("hs.wrn"), "Lowering segment        3 on iteration       12 at Julian day 100.000\n");
}

TEST(LowWater, ASingleLayerColumnOnASlopeKeepsTheLastLayerAndWarnsWhenNearlyDry) {
    struct Row {
        const char* what;
        Real z;
        bool warns;
    };
    // The two rows stand on either side of the limit: 0.995 leaves 5 mm of water in a 1 m layer
    // and warns, while exactly 0.99 does not.
    const Row rows[] = {{"nearly dry", 0.995, true}, {"at 0.99 of the layer", 0.99, false}};
    for (const Row& row : rows) {
        CaseSpec spec = sloped();
        spec.elws = 101.5;  // surface in layer 7, the last above the bottom boundary layer
        StepCase c(spec);
        ModelState& s = c.s();
        ASSERT_EQ(s.wb.KTWB(1), s.dims.NLAYERS - 1) << row.what;
        for (Integer i = 1; i <= s.dims.NSEGMENTS; ++i) s.seg.SINGLE_LAYER_SEGMENT(i) = true;
        put_surface(s, row.z);
        step::waterbody_layer_changes(*c.model, 1);
        // Such a low surface would elsewhere merge the layer into the one below, but under layer 7
        // there is only the boundary layer 8, so the surface layer must stay.
        EXPECT_EQ(s.wb.KTWB(1), s.dims.NLAYERS - 1) << row.what;
        const std::string expected =
            row.warns ? "Low water in segment 2 water surface deviation = 0.995 at day 100.000\n" : "";
        // The whole file is compared: although every segment is equally low, there is one line,
        // for the first active segment, and in the other row none.
        EXPECT_EQ(c.read("hs.wrn"), expected) << row.what;
    }
}

}  // namespace
}  // namespace hs
