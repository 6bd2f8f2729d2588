// Grid geometry: layer elevations, surface and bottom layers, active segments,
// boundary cells, areas and volumes, on small hand-built grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/errors.hpp"
#include "setup/geometry.hpp"
#include "setup_fixture.hpp"

namespace hs::setup_testing {
namespace {

// One waterbody, one branch of segments 2..7, 8 layers of 1 m, grid bottom
// 100 m: layer K has its top at 108 - K.
CaseSpec level_case() { return CaseSpec{}; }

TEST(LayerElevations, LevelWaterbodyHasTheSameLayerTopsEverywhere) {
    SetupCase c(level_case());
    c.geometry();
    const auto& EL = c.s().cell.LAYER_TOP_ELEVATION;
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 8; ++k) EXPECT_DOUBLE_EQ(EL(k, i), 108.0 - k) << "layer " << k << " segment " << i;
}

TEST(LayerElevations, SingleSlopedBranchRisesUpstreamBySineTimesMeanLength) {
    CaseSpec spec;
    spec.branches = {{2, 7, 0, -1, 0.002}};
    spec.segment_length = 800.0;
    // The surface inside layer 2 all along the slope.
    spec.elws_at = [](int i) { return 105.5 + 1.6 * (7 - std::clamp(i, 2, 8)); };
    SetupCase c(spec);
    c.geometry();
    const auto& EL = c.s().cell.LAYER_TOP_ELEVATION;
    const Real sina = std::sin(std::atan(0.002)), cosa = std::cos(std::atan(0.002));
    EXPECT_DOUBLE_EQ(EL(8, 7), 100.0);
    for (int i = 6; i >= 2; --i) EXPECT_NEAR(EL(8, i) - EL(8, i + 1), sina * 800.0, 1e-12) << i;
    // Layer tops are thickness x cosine apart normal to the slope.
    EXPECT_NEAR(EL(1, 4) - EL(8, 4), 7.0 * cosa, 1e-12);
    // A flow boundary upstream is level with its neighbour; the external head
    // downstream lies a full segment length further down the slope.
    EXPECT_DOUBLE_EQ(EL(3, 1), EL(3, 2));
    EXPECT_NEAR(EL(3, 8), EL(3, 7) - sina * 800.0, 1e-12);
}

// A sloped branch with an external head upstream: the boundary column lies a
// full segment length up the slope, and the water surface is measured along
// the vertical while the layers are normal to the bed.
TEST(LayerElevations, SlopedBranchWithAnUpstreamHead) {
    const Real slope = 0.001;
    const Real sina = std::sin(std::atan(slope)), cosa = std::cos(std::atan(slope));
    CaseSpec spec;
    spec.branches = {{2, 7, -1, 0, slope}};
    spec.segment_length = 1000.0;
    // 4.3 m over the bed everywhere (the bed rises by sina x 1000 m a segment).
    spec.elws_at = [=](int i) { return 104.3 + sina * 1000.0 * (7 - std::clamp(i, 1, 7)); };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    const auto& EL = s.cell.LAYER_TOP_ELEVATION;
    // By hand: the bed at segment 2 lies five segments up from segment 7.
    const Real bed2 = 100.0 + 5.0 * sina * 1000.0;
    EXPECT_DOUBLE_EQ(EL(8, 2), bed2);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_NEAR(EL(k, 1), EL(k, 2) + sina * 1000.0, 1e-12) << k;
        EXPECT_NEAR(EL(k, 2), bed2 + (8 - k) * cosa, 1e-12) << k;
    }
    // Layer 4's top lies 4 cos(a) above the bed, just under the surface
    // 4.3 m above it: the surface layer is 4 and the surface lies in layer 3.
    ASSERT_EQ(s.wb.KTWB(1), 4);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(s.seg.SURFACE_LAYER_OF_SEGMENT(i), 3) << i;
        EXPECT_DOUBLE_EQ(s.seg.Z(i), (EL(4, i) - s.seg.ELWS(i)) / cosa) << i;
    }
    EXPECT_NEAR(s.seg.Z(4), (4.0 * cosa - 4.3) / cosa, 1e-12);
    // The surface elevation at the downstream end comes back from Z.
    EXPECT_NEAR(s.wb.ELKT(1), 104.3, 1e-11);
    EXPECT_GT(std::abs(s.wb.ELKT(1) - (EL(4, 7) - s.seg.Z(7))), 1e-8);
}

TEST(LayerElevations, SideBranchIsPlacedFromItsJunction) {
    // Branch 1 (segments 2..7) carries the bottom elevation; branch 2
    // (segments 10..12) begins at the side of branch 1, at segment 4.
    CaseSpec spec;
    spec.nsegments = 13;
    spec.branches = {{2, 7, 0, 0, 0.001}, {10, 12, 4, 0, 0.003}};
    spec.waterbodies = {{1, 2, 100.0, 1}};
    spec.elws_at = [](int i) {
        return i <= 8 ? 106.5 + (7 - std::clamp(i, 2, 7)) : i == 9 ? 111.0 : 108.0 - 3.0 * (std::clamp(i, 10, 12) - 10);
    };
    SetupCase c(spec);
    c.geometry();
    const auto& EL = c.s().cell.LAYER_TOP_ELEVATION;
    const Real s1 = std::sin(std::atan(0.001)), s2 = std::sin(std::atan(0.003));
    // The boundary segment before branch 2 lies half a segment up branch 1's
    // slope below segment 4; then branch 2 runs down its own slope.
    EXPECT_NEAR(EL(8, 10), EL(8, 4) - s2 * 1000.0 * 0.5, 1e-12);
    EXPECT_NEAR(EL(8, 11), EL(8, 10) - s2 * 1000.0, 1e-12);
    EXPECT_NEAR(EL(8, 4), 100.0 + 3 * s1 * 1000.0, 1e-12);
}

// The links by which the sloped traversal reaches a second branch from the
// one that carries the bottom elevation.  Segment lengths differ from segment
// to segment, so that each formula's choice of lengths shows.
TEST(LayerElevations, SlopedTraversalFollowsEachKindOfLink) {
    const Real s1 = std::sin(std::atan(0.002)), s2 = std::sin(std::atan(0.004));
    const auto dlx = [](int i) { return 400.0 + 50.0 * i; };
    const struct {
        const char* name;
        BranchSpec main, side;  // branch 1 (segments 2..7) and branch 2 (segments 10..12)
        int bottom_branch;
        std::function<void(const Array2<Real>& EL)> check;
    } cases[] = {
        {"downstream end of branch 2 joins the side of branch 1 at segment 4",
         {2, 7, 0, 0, 0.002}, {10, 12, 0, 4, 0.004}, 1,
         [&](const Array2<Real>& EL) {
             EXPECT_NEAR(EL(12, 12), EL(12, 4) + (dlx(12) + dlx(4)) * s2 * 0.5, 1e-12);
             EXPECT_NEAR(EL(12, 11), EL(12, 12) + s2 * (dlx(11) + dlx(12)) * 0.5, 1e-12);
         }},
        {"branch 2 ends at segment 12 where branch 1 begins",
         {2, 7, 12, 0, 0.002}, {10, 12, 0, 0, 0.004}, 1,
         [&](const Array2<Real>& EL) {
             EXPECT_NEAR(EL(12, 12), EL(12, 2) + (s2 * dlx(12) + s1 * dlx(2)) * 0.5, 1e-12);
             EXPECT_NEAR(EL(12, 10), EL(12, 11) + s2 * (dlx(10) + dlx(11)) * 0.5, 1e-12);
         }},
        {"branch 2 carries the bottom and begins at the side of branch 1 at segment 4",
         {2, 7, 0, 0, 0.002}, {10, 12, 4, 0, 0.004}, 2,
         [&](const Array2<Real>& EL) {
             EXPECT_NEAR(EL(12, 12), 100.0, 1e-12);
             EXPECT_NEAR(EL(12, 4), EL(12, 10) + s2 * dlx(10) * 0.5, 1e-12);
             EXPECT_NEAR(EL(12, 7), EL(12, 6) - s1 * (dlx(6) + dlx(7)) * 0.5, 1e-12);
             EXPECT_NEAR(EL(12, 2), EL(12, 3) + s1 * (dlx(2) + dlx(3)) * 0.5, 1e-12);
         }},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        CaseSpec spec;
        spec.nlayers = 12;
        spec.nsegments = 13;
        spec.branches = {t.main, t.side};
        spec.waterbodies = {{1, 2, 100.0, t.bottom_branch}};
        spec.elws = 130.0;  // above every layer top
        SetupCase c(spec);
        for (int i = 1; i <= 13; ++i) c.s().seg.SEGMENT_LENGTH(i) = dlx(i);
        c.flags_and_classes();
        LAYER_ELEVATIONS_AND_SURFACE(c.s());
        const auto& EL = c.s().cell.LAYER_TOP_ELEVATION;
        t.check(EL);
        // Every placed column is filled up from its grid bottom.
        const Real cosa = std::cos(std::atan(0.004));
        EXPECT_NEAR(EL(1, 11) - EL(12, 11), 11.0 * cosa, 1e-12);
    }
}

TEST(LayerElevations, UnreachableBranchOfASlopedWaterbodyIsRefused) {
    CaseSpec spec;
    spec.nsegments = 13;
    spec.branches = {{2, 7, 0, 0, 0.001}, {10, 12, 0, 0, 0.001}};
    spec.waterbodies = {{1, 2, 100.0, 1}};
    SetupCase c(spec);
    c.flags_and_classes();
    try {
        LAYER_ELEVATIONS_AND_SURFACE(c.s());
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.card(), "BRANCH");
        EXPECT_NE(e.message().find("branch(es) 2"), std::string::npos) << e.message();
    }
}

TEST(SurfaceLayer, SurfaceInsideALayer) {
    SetupCase c(level_case());  // surface at 105.5, inside layer 2 (105 .. 106)
    c.geometry();
    const auto& s = c.s();
    EXPECT_EQ(s.wb.KTWB(1), 3);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(s.seg.SURFACE_LAYER_OF_SEGMENT(i), 2);
        EXPECT_DOUBLE_EQ(s.seg.Z(i), -0.5);
        EXPECT_EQ(s.seg.BOTTOM_LAYER(i), 7);
    }
    EXPECT_DOUBLE_EQ(s.wb.ELKT(1), 105.5);
    // The surface cell reaches from the surface to the bottom of layer 3.
    EXPECT_DOUBLE_EQ(s.seg.SURFACE_LAYER_THICKNESS(4), 1.5);
    EXPECT_DOUBLE_EQ(s.seg.SURFACE_CELL_AREA(4), 15.0);
    EXPECT_DOUBLE_EQ(s.seg.SURFACE_LAYER_WIDTH(4), 10.0);
}

TEST(SurfaceLayer, SurfaceExactlyAtALayerTop) {
    CaseSpec spec;
    spec.elws = 105.0;  // the top of layer 3
    SetupCase c(spec);
    c.geometry();
    EXPECT_EQ(c.s().wb.KTWB(1), 3);
    EXPECT_EQ(c.s().seg.SURFACE_LAYER_OF_SEGMENT(4), 2);
    EXPECT_DOUBLE_EQ(c.s().seg.Z(4), 0.0);
}

struct RiseCase {
    const char* name;  // names the test
    Real elws;
    bool vertical_profile;
    int surface_layer;
    Real z;
};

void PrintTo(const RiseCase& c, std::ostream* os) { *os << c.name; }

class SurfaceLayerRise : public ::testing::TestWithParam<RiseCase> {};

TEST_P(SurfaceLayerRise, RisesByOneWhenWaterStandsHighAboveTheTopOfKT) {
    const RiseCase rc = GetParam();
    CaseSpec spec;
    spec.elws = rc.elws;
    SetupCase c(spec);
    c.flags_and_classes();
    c.s().wb.VERTICAL_PROFILE_NEEDED(1) = rc.vertical_profile;
    DERIVE_GRID_GEOMETRY(c.s());
    EXPECT_EQ(c.s().wb.KTWB(1), rc.surface_layer);
    EXPECT_NEAR(c.s().seg.Z(5), rc.z, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, SurfaceLayerRise,
                         ::testing::Values(RiseCase{"rises_at_0_85_of_the_layer", 105.85, false, 2, 0.15},
                                           RiseCase{"stays_at_0_8_exactly", 105.8, false, 3, -0.8},
                                           RiseCase{"stays_with_a_vertical_profile", 105.85, true, 3, -0.85}));

// Water in the lowest layer (7, from 100 to 101 m) everywhere: the surface
// layer is first the boundary layer under the grid, and the grid holds only
// when the one-layer rise takes it back to layer 7.
TEST(SurfaceLayer, WaterInTheLowestLayerNeedsTheRise) {
    const struct {
        const char* name;
        Real elws;
        bool vertical_profile;
        bool accepted;
    } cases[] = {
        {"0.9 m of water rises to layer 7", 100.9, false, true},
        {"0.5 m of water does not rise", 100.5, false, false},
        {"no rise with a vertical profile", 100.9, true, false},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        CaseSpec spec;
        spec.elws = t.elws;
        SetupCase c(spec);
        c.flags_and_classes();
        c.s().wb.VERTICAL_PROFILE_NEEDED(1) = t.vertical_profile;
        if (!t.accepted) {
            try {
                DERIVE_GRID_GEOMETRY(c.s());
                ADD_FAILURE() << "no error";
            } catch (const InputError& e) {
                EXPECT_EQ(e.field(), "ELWS");
                EXPECT_NE(e.message().find("in the lowest layer 7"), std::string::npos) << e.message();
            }
            continue;
        }
        DERIVE_GRID_GEOMETRY(c.s());
        const auto& sg = c.s().seg;
        EXPECT_EQ(c.s().wb.KTWB(1), 7);
        EXPECT_EQ(sg.SURFACE_LAYER_OF_SEGMENT(4), 7);
        EXPECT_NEAR(sg.Z(4), 0.1, 1e-12);
        EXPECT_NEAR(sg.SURFACE_LAYER_THICKNESS(4), 0.9, 1e-12);
        EXPECT_NEAR(sg.SURFACE_CELL_AREA(4), 9.0, 1e-12);
        EXPECT_TRUE(sg.SINGLE_LAYER_SEGMENT(4));
        EXPECT_EQ(c.s().branch.CUS(1), 2);
    }
}

TEST(SurfaceLayer, RestartKeepsItsSurfaceLayer) {
    SetupCase c(level_case());
    c.s().run.RESTART_INPUT_ON = true;
    c.s().wb.KTWB(1) = 5;
    for (int i = 1; i <= 8; ++i) {
        c.s().seg.SURFACE_LAYER_OF_SEGMENT(i) = 4;
        c.s().seg.Z(i) = -0.25;
    }
    c.geometry();
    EXPECT_EQ(c.s().wb.KTWB(1), 5);
    EXPECT_DOUBLE_EQ(c.s().seg.Z(3), -0.25);
    EXPECT_DOUBLE_EQ(c.s().wb.ZMIN(1), -1000.0);
}

TEST(SurfaceLayer, WaterSurfaceBelowTheGridIsRefused) {
    CaseSpec spec;
    spec.elws = 99.0;
    SetupCase c(spec);
    c.flags_and_classes();
    try {
        DERIVE_GRID_GEOMETRY(c.s());
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.file(), "bth_wb1.npt");
        EXPECT_EQ(e.field(), "ELWS");
        EXPECT_NE(e.message().find("below the grid bottom"), std::string::npos) << e.message();
    }
}

TEST(BottomLayer, WidthsThatNeverEndAreRefused) {
    CaseSpec spec;
    spec.width = [](int k, int i) { return k >= 2 && (k < 8 || i == 5) ? 10.0 : 0.0; };
    SetupCase c(spec);
    c.flags_and_classes();
    try {
        DERIVE_GRID_GEOMETRY(c.s());
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.field(), "CELL_WIDTH");
        EXPECT_NE(e.message().find("segment 5"), std::string::npos) << e.message();
    }
}

TEST(BottomLayer, DrySegmentKeepsBottomLayerZeroAndStartsTheActivePartAfterIt) {
    CaseSpec spec;
    spec.width = [](int k, int i) { return (i == 4 && k <= 3) || k == 1 || k == 8 ? 0.0 : 10.0; };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    EXPECT_EQ(s.seg.BOTTOM_LAYER(4), 0);
    EXPECT_EQ(s.branch.CUS(1), 5);
    // Boundary segments take their neighbour's bottom layer.
    EXPECT_EQ(s.seg.BOTTOM_LAYER(1), s.seg.BOTTOM_LAYER(2));
    EXPECT_EQ(s.seg.BOTTOM_LAYER(8), s.seg.BOTTOM_LAYER(7));
}

// A branch whose downstream segment is shallower than its minimum number of
// active layers has no active segment at all: refused at the branch
// record's line.  A shallow segment further up only moves the first active one.
TEST(BottomLayer, BranchWithoutAnActiveSegmentIsRefused) {
    struct Case {
        int minimum;
        int shallow;  // segment whose bottom layer is 4 (two active layers under KT = 3)
        bool refused;
        int first_active;
    };
    for (const Case k : {Case{2, 7, false, 2}, Case{3, 7, true, 0}, Case{3, 6, false, 7}, Case{8, 7, true, 0}}) {
        SCOPED_TRACE(testing::Message() << "minimum " << k.minimum << ", shallow segment " << k.shallow);
        CaseSpec spec;
        spec.branches[0].minimum_layers = k.minimum;
        const int shallow = k.shallow;
        spec.width = [shallow](int kk, int i) { return kk >= 2 && kk <= (i == shallow ? 4 : 7) ? 10.0 : 0.0; };
        SetupCase c(spec);
        c.s().input_lines.control_file = "case/hs_con.npt";
        c.s().input_lines.note_at("BRANCH_MINIMUM_LAYERS", 1, 47);
        if (!k.refused) {
            c.geometry();
            EXPECT_EQ(c.s().branch.CUS(1), k.first_active);
            continue;
        }
        try {
            c.geometry();
            ADD_FAILURE() << "not refused";
        } catch (const InputError& e) {
            EXPECT_EQ(e.file(), "case/hs_con.npt");
            EXPECT_EQ(e.line(), 47);
            EXPECT_EQ(e.field(), "BRANCH_MINIMUM_LAYERS");
        }
    }
}

TEST(BottomLayer, SingleLayerSegmentIsFlagged) {
    CaseSpec spec;
    spec.width = [](int k, int i) { return k >= 2 && k <= (i == 6 ? 3 : 7) ? 10.0 : 0.0; };
    SetupCase c(spec);
    c.geometry();
    EXPECT_TRUE(c.s().seg.SINGLE_LAYER_SEGMENT(6));
    EXPECT_FALSE(c.s().seg.SINGLE_LAYER_SEGMENT(5));
}

// Widths below a segment's bottom: a sliver of 0.01 m on a sloped branch, the
// bottom layer's width on a level one; layer 1 takes the width of layer 2.
TEST(Widths, BelowTheBottomAndAtTheTop) {
    for (const Real slope : {0.0, 0.0001}) {
        CaseSpec spec;
        spec.branches = {{2, 7, 0, 0, slope}};
        spec.elws = 105.7;
        spec.width = [](int k, int i) { return k >= 2 && k <= (i == 4 ? 5 : 7) ? 2.0 * k : 0.0; };
        SetupCase c(spec);
        c.geometry();
        const auto& B = c.s().cell.CELL_WIDTH;
        EXPECT_EQ(c.s().seg.BOTTOM_LAYER(4), 5);
        for (int k = 6; k <= 8; ++k) EXPECT_DOUBLE_EQ(B(k, 4), slope != 0.0 ? 0.01 : 10.0) << "slope " << slope;
        EXPECT_DOUBLE_EQ(B(1, 4), 4.0);
    }
}

// The volume of a branch from its cells equals the volume of water over the
// bathymetry, computed from the layer tops and widths directly.
TEST(Volumes, BranchVolumeMatchesTheBathymetry) {
    CaseSpec spec;
    spec.elws = 105.3;
    spec.segment_length = 750.0;
    spec.width = [](int k, int i) {
        const int bottom = i % 2 == 0 ? 6 : 7;
        return k >= 2 && k <= bottom ? 3.0 + i + 0.5 * k : 0.0;
    };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    const int kt = s.wb.KTWB(1);
    Real cells = 0.0;
    for (int i = 2; i <= 7; ++i) {
        cells += s.seg.SURFACE_CELL_VOLUME(i);
        for (int k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) cells += s.cell.CELL_VOLUME(k, i);
    }
    Real water = 0.0;
    for (int i = 2; i <= 7; ++i)
        for (int k = 2; k <= 7; ++k) {
            const Real top = 108.0 - k, bottom = 107.0 - k;
            const Real wet = std::max(0.0, std::min(top, 105.3) - bottom);
            water += wet * spec.width(k, i) * 750.0;
        }
    EXPECT_NEAR(cells, water, 1e-9 * water);
}

// A level water surface over a sloped bed: the surface layer KT is set by
// the upstream end, and further down the surface lies several layers above
// the top of KT.  The surface cell there is the wet part of the layer that
// holds the surface plus the full layers down to KT, and the branch's cells
// hold the water over the bathymetry, computed from the bed slope directly.
TEST(Volumes, SlopedBranchUnderALevelSurfaceMatchesTheBathymetry) {
    const Real slope = 0.002, surface = 108.3, dlx = 500.0;
    const Real sina = std::sin(std::atan(slope)), cosa = std::cos(std::atan(slope));
    CaseSpec spec;
    spec.nlayers = 12;
    spec.branches = {{2, 7, 0, 0, slope}};
    spec.segment_length = dlx;
    spec.elws = surface;
    spec.width = [](int k, int i) { return k >= 2 && k <= 11 ? 5.0 + k + 0.3 * i : 0.0; };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    // Layer tops from the bed: the grid bottom rises by sina x dlx per
    // segment upstream of segment 7, layers are 1 m thick normal to the bed.
    const auto top = [&](int k, int i) { return 100.0 + sina * dlx * (7 - i) + (12 - k) * cosa; };
    const int kt = s.wb.KTWB(1);
    ASSERT_EQ(kt, 9);
    ASSERT_EQ(s.seg.SURFACE_LAYER_OF_SEGMENT(3), kt - 2);
    // The surface two layers above the top of KT at segment 3.
    const Real wet = (surface - top(kt - 1, 3)) / cosa;
    EXPECT_NEAR(s.seg.SURFACE_CELL_AREA(3), wet * spec.width(kt - 2, 3) + spec.width(kt - 1, 3) + spec.width(kt, 3),
                1e-9);

    Real cells = 0.0, water = 0.0;
    for (int i = 2; i <= 7; ++i) {
        cells += s.seg.SURFACE_CELL_VOLUME(i);
        for (int k = kt + 1; k <= s.seg.BOTTOM_LAYER(i); ++k) cells += s.cell.CELL_VOLUME(k, i);
        for (int k = 2; k <= 11; ++k) {
            const Real depth = std::clamp((surface - top(k + 1, i)) / cosa, 0.0, 1.0);
            water += depth * spec.width(k, i) * dlx;
        }
    }
    EXPECT_NEAR(cells, water, 1e-9 * water);
}

TEST(Faces, BetweenSegmentsWithDifferentBottoms) {
    CaseSpec spec;
    spec.width = [](int k, int i) { return k >= 2 && k <= (i == 4 ? 5 : 7) ? 10.0 + i : 0.0; };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    EXPECT_EQ(s.seg.BOTTOM_LAYER_RIGHT_FACE(3), 5);
    EXPECT_EQ(s.seg.BOTTOM_LAYER_RIGHT_FACE(4), 5);
    EXPECT_EQ(s.seg.BOTTOM_LAYER_RIGHT_FACE(5), 7);
    // Face I is the mean of segments I and I + 1, below segment 4's bottom
    // with the bottom width that a level branch carries on.
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH_RIGHT_FACE(4, 3), (13.0 + 14.0) / 2);
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH_RIGHT_FACE(6, 3), (13.0 + 14.0) / 2);
    EXPECT_DOUBLE_EQ(s.cell.BHR(4, 4), (14.0 + 15.0) / 2);
    // The last face of the branch takes its own segment's values.
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH_RIGHT_FACE(4, 8), s.cell.CELL_WIDTH(4, 8));
    EXPECT_DOUBLE_EQ(s.seg.SEGMENT_CENTRE_DISTANCE(8), s.seg.SEGMENT_LENGTH(7));
}

TEST(Faces, VolumesAtTheUpstreamBoundaryOnlyAtAHead) {
    for (const int uhs : {0, -1}) {
        CaseSpec spec;
        spec.branches = {{2, 7, uhs, 0}};
        SetupCase c(spec);
        c.geometry();
        EXPECT_EQ(c.s().seg.SURFACE_CELL_VOLUME(1) > 0.0, uhs != 0);
        EXPECT_EQ(c.s().seg.PRESSURE_GRADIENT_FACTOR(1) > 0.0, uhs != 0);
    }
}

// Layers thin at the top, thick below, as most grids have them.  Hand
// values: layer thicknesses 0.5 0.5 1 1.5 2 2.5 3 (3) m over a grid bottom of
// 100 m give layer tops 111 110.5 110 109 107.5 105.5 103 100; widths 10 + K.
CaseSpec uneven_case() {
    CaseSpec spec;
    spec.elws = 109.6;  // 0.6 m above the top of layer 4
    spec.width = [](int k, int) { return k >= 2 && k <= 7 ? 10.0 + k : 0.0; };
    return spec;
}
constexpr Real UNEVEN_H[] = {0.0, 0.5, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.0};

TEST(UnevenLayers, ElevationsWidthsAreasAndDepthTables) {
    SetupCase c(uneven_case());
    for (int k = 1; k <= 8; ++k) c.s().wb.LAYER_THICKNESS(k, 1) = UNEVEN_H[k];
    c.geometry();
    const auto& s = c.s();
    const Real tops[] = {0.0, 111.0, 110.5, 110.0, 109.0, 107.5, 105.5, 103.0, 100.0};
    for (int i = 1; i <= 8; ++i)
        for (int k = 1; k <= 8; ++k) EXPECT_DOUBLE_EQ(s.cell.LAYER_TOP_ELEVATION(k, i), tops[k]) << k << "," << i;
    // Surface: the first top at or below 109.6 is layer 4's; it lies in layer 3.
    ASSERT_EQ(s.wb.KTWB(1), 4);
    EXPECT_EQ(s.seg.SURFACE_LAYER_OF_SEGMENT(3), 3);
    EXPECT_NEAR(s.seg.Z(3), -0.6, 1e-12);  // 109 - 109.6
    // The surface cell reaches 0.6 m into layer 3 and all of layer 4.
    EXPECT_NEAR(s.seg.SURFACE_LAYER_THICKNESS(3), 2.1, 1e-12);
    EXPECT_NEAR(s.seg.SURFACE_CELL_AREA(3), 0.6 * 13.0 + 1.5 * 14.0, 1e-12);
    EXPECT_DOUBLE_EQ(s.cell.CELL_AREA(6, 3), 2.5 * 16.0);
    EXPECT_DOUBLE_EQ(s.cell.CELL_AREA(8, 3), s.cell.CELL_AREA(7, 3));
    EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH_BOTTOM_FACE(5, 3), 15.5);
    EXPECT_DOUBLE_EQ(s.wb.LAYER_CENTRE_DISTANCE(5, 1), 2.25);
    EXPECT_NEAR(s.seg.SURFACE_LAYER_CENTRE_DISTANCE(3), 2.05, 1e-12);
    EXPECT_DOUBLE_EQ(s.cell.CELL_VOLUME(7, 3), 3.0 * 17.0 * 1000.0);
    // Depths from the surface to the bottom and middle of each layer.
    const Real bottom[] = {2.1, 4.1, 6.6, 9.6, 12.6};
    const Real middle[] = {1.05, 3.1, 5.35, 8.1, 11.1};
    for (int k = 4; k <= 8; ++k) {
        EXPECT_NEAR(s.cell.DEPTH_TO_LAYER_BOTTOM(k, 3), bottom[k - 4], 1e-12) << k;
        EXPECT_NEAR(s.cell.DEPTH_TO_LAYER_MIDDLE(k, 3), middle[k - 4], 1e-12) << k;
    }
}

// The joined boundary cell of a waterbody with uneven layers takes, from the
// other waterbody's layers of 1 m, the overlap-weighted width over its own
// layer's thickness.
TEST(UnevenLayers, JoinedBoundaryCellWidthOverItsOwnThickness) {
    CaseSpec spec;
    spec.nsegments = 10;
    spec.branches = {{2, 4, 0, 7}, {7, 9, 4, 0}};
    spec.waterbodies = {{1, 1, 100.0, 1, 1.0}, {2, 2, 100.0, 2, 1.0}};
    spec.width = [](int k, int i) { return k >= 2 && k <= 7 ? (i <= 5 ? 10.0 + k : 20.0 + k) : 0.0; };
    SetupCase c(spec);
    for (int k = 1; k <= 8; ++k) c.s().wb.LAYER_THICKNESS(k, 2) = UNEVEN_H[k];
    c.geometry();
    const auto& B = c.s().cell.CELL_WIDTH;
    ASSERT_TRUE(c.s().branch.UPSTREAM_LINKED_HEADS(2));
    // Layer 6 of segment 7 (103 .. 105.5 m) overlaps layers 2, 3 and 4 of
    // segment 4 (106 .. 105, 105 .. 104, 104 .. 103) by 0.5, 1 and 1 m:
    // (0.5 x 12 + 1 x 13 + 1 x 14) / 2.5.
    EXPECT_NEAR(B(6, 6), 13.2, 1e-12);
    // Layer 7 (100 .. 103) spans layers 5, 6 and 7 whole: (15 + 16 + 17) / 3.
    EXPECT_NEAR(B(7, 6), 16.0, 1e-12);
}

TEST(OneTimeTables, FetchesPlanAreasAndPressureFactors) {
    CaseSpec spec;
    spec.nsegments = 5;
    spec.branches = {{2, 4}};
    spec.segment_length = 1000.0;
    SetupCase c(spec);
    c.s().seg.SEGMENT_LENGTH(3) = 3000.0;
    c.geometry();
    const auto& s = c.s();
    EXPECT_DOUBLE_EQ(s.branch.FETCH_FROM_UPSTREAM_END(4, 1), 5000.0);
    EXPECT_DOUBLE_EQ(s.branch.FETCH_FROM_DOWNSTREAM_END(2, 1), 5000.0);
    // Segment by segment, to the far face of each: lengths 1000, 3000, 1000.
    const Real upstream[] = {0.0, 1000.0, 4000.0, 5000.0, 0.0};
    const Real downstream[] = {0.0, 5000.0, 4000.0, 1000.0, 0.0};
    for (int i = 1; i <= 5; ++i) {
        EXPECT_DOUBLE_EQ(s.branch.FETCH_FROM_UPSTREAM_END(i, 1), upstream[i - 1]) << i;
        EXPECT_DOUBLE_EQ(s.branch.FETCH_FROM_DOWNSTREAM_END(i, 1), downstream[i - 1]) << i;
    }
    EXPECT_DOUBLE_EQ(s.branch.BRANCH_LAYER_PLAN_AREA(3, 1), 10.0 * 5000.0);
    EXPECT_DOUBLE_EQ(s.seg.PRESSURE_GRADIENT_FACTOR(2), 2.5e-7);  // centre distance 2000 m
    EXPECT_EQ(s.run.ACTIVE_CELL_COUNT, 3 * (7 - 3 + 1));
    EXPECT_DOUBLE_EQ(s.run.VOLUMETRIC_HEAT_CAPACITY, 4.186e6);
    EXPECT_DOUBLE_EQ(s.run.SEGMENT_LENGTH_MIN, 1000.0);
    EXPECT_DOUBLE_EQ(s.run.SEGMENT_LENGTH_MAX, 3000.0);
}

// Two level waterbodies joined end to end: the first with layers of 1 m, the
// second of 2 m; branch 1 (segments 2..4) ends at branch 2's first segment 7
// and branch 2 begins at branch 1's last segment 4 (a linked pair).
CaseSpec joined_case() {
    CaseSpec spec;
    spec.nsegments = 10;
    spec.branches = {{2, 4, 0, 7}, {7, 9, 4, 0}};
    spec.waterbodies = {{1, 1, 100.0, 1, 1.0}, {2, 2, 100.0, 2, 2.0}};
    spec.width = [](int k, int i) { return k >= 2 && k <= 7 ? (i <= 5 ? 10.0 + k : 20.0 + k) : 0.0; };
    return spec;
}

TEST(BoundaryCells, WidthsAcrossWaterbodiesWithDifferentLayerGrids) {
    SetupCase c(joined_case());
    c.geometry();
    const auto& s = c.s();
    const auto& B = s.cell.CELL_WIDTH;
    ASSERT_TRUE(s.branch.UPSTREAM_LINKED_HEADS(2));
    ASSERT_TRUE(s.branch.DOWNSTREAM_INTERNAL_HEAD(1));
    // Layer 6 of segment 7 (2 m, 102 .. 104) spans layers 4 and 5 of
    // segment 4 (1 m each): the thickness-weighted mean of their widths.
    EXPECT_DOUBLE_EQ(B(6, 6), (14.0 + 15.0) / 2.0);
    // Above the joined segment's layer 2 the band takes its layer-2 width.
    EXPECT_DOUBLE_EQ(B(5, 6), 12.0);
    // Layer 4 of segment 4 (103 .. 104) lies inside layer 6 of segment 7.
    EXPECT_DOUBLE_EQ(B(4, 5), 26.0);
    // The boundary segment's bottom layer: the first layer of segment 4 whose
    // top lies at or below the top of segment 7's bottom layer (102 m).
    EXPECT_EQ(s.seg.BOTTOM_LAYER(5), 6);
}

TEST(BoundaryCells, HeadJoinedInTheSameWaterbodyCopiesTheJoinedWidths) {
    // Branch 2 (segments 10..12) begins at the side of branch 1, at segment 4.
    CaseSpec spec;
    spec.nsegments = 13;
    spec.branches = {{2, 7}, {10, 12, 4, 0}};
    spec.waterbodies = {{1, 2}};
    spec.width = [](int k, int i) {
        if (k < 2 || k > (i == 4 ? 6 : 7)) return 0.0;
        return i == 4 ? 10.0 + k : 5.0;
    };
    SetupCase c(spec);
    c.geometry();
    const auto& s = c.s();
    EXPECT_EQ(s.branch.UPSTREAM_HEAD_BRANCH(2), 1);
    EXPECT_EQ(s.seg.BOTTOM_LAYER(9), 6);  // the smaller of segments 4 and 10
    for (int k = 1; k <= 7; ++k) EXPECT_DOUBLE_EQ(s.cell.CELL_WIDTH(k, 9), s.cell.CELL_WIDTH(k, 4)) << k;
}

TEST(BoundaryCells, HeadSegmentInNoBranchIsRefused) {
    CaseSpec spec;
    spec.branches = {{2, 7, 1, 0}};  // joined to boundary segment 1
    SetupCase c(spec);
    c.flags_and_classes();
    try {
        DERIVE_GRID_GEOMETRY(c.s());
        FAIL() << "no error";
    } catch (const InputError& e) {
        EXPECT_EQ(e.field(), "UPSTREAM_HEAD_SEGMENT");
        EXPECT_NE(e.message().find("segment 1 lies in no branch"), std::string::npos) << e.message();
    }
}

TEST(BoundaryCells, TributaryInNoBranchIsRefused) {
    SetupCase c(level_case(), [](Dimensions& d) { d.NTRIBUTARIES = 1; });
    c.s().rel.ITR(1) = 8;
    c.flags_and_classes();
    EXPECT_THROW(DERIVE_GRID_GEOMETRY(c.s()), InputError);
}

}  // namespace
}  // namespace hs::setup_testing
