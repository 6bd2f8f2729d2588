// A tributary placed between two elevations enters every layer whose top
// lies within its band (at least one layer, always inside the column: a band
// below the bed of a shallow segment enters its bottom layer, not the dry
// cell beneath), each in proportion to its area.
#include <gtest/gtest.h>

#include <cmath>

#include "../step/step_fixture.hpp"
#include "hydrodynamics/hydrodynamics.hpp"

namespace hs {
namespace {

struct BandCase {
    const char* name;
    // Band edges as a layer face (the top of that layer) plus an offset in m.
    int top_face;
    double top_offset;
    int bottom_face;
    double bottom_offset;
    int first, last;  // expected band of layers, 0 for KT and -1 for the bottom layer
};

TEST(TributaryPlacement, BandOfLayersAndShares) {
    const BandCase cases[] = {
        {"two layers between faces", 4, 0.0, 6, 0.0, 4, 6},
        {"inside the faces", 4, -0.1, 6, 0.1, 5, 5},
        {"above the water surface", 0, 5.0, 0, 1.0, 0, 0},
        {"below the bed", -1, -5.0, -1, -8.0, -1, -1},
        {"the whole column and more", 0, 10.0, -1, -10.0, 0, -1},
        {"one face inside", 5, 0.2, 5, -0.2, 5, 5},
    };
    // The receiving segment reaches the grid's bottom, or ends two layers
    // higher.
    setup_testing::CaseSpec shallow;
    shallow.width = [](int k, int i) { return k >= 2 && k < (i == 4 ? 6 : 8) ? 10.0 : 0.0; };
    for (const setup_testing::CaseSpec& spec : {setup_testing::CaseSpec{}, shallow})
    for (const BandCase& bc : cases) {
        step_testing::StepCase c(spec, [](Dimensions& d) { d.NTRIBUTARIES = 1; },
                                 [](ModelState& st) { st.rel.ITR(1) = 4; });
        ModelState& s = c.s();
        const Integer i = 4, kt = s.wb.KTWB(1), kb = s.seg.BOTTOM_LAYER(i);
        ASSERT_GE(kb - kt, 2);
        for (Integer ii = 1; ii <= s.dims.NSEGMENTS; ++ii) s.seg.SURFACE_CELL_AREA_OLD(ii) = s.seg.SURFACE_CELL_AREA(ii);
        auto layer = [&](int k) { return k == 0 ? kt : (k == -1 ? kb : k); };
        // The face below the bottom layer is the bed.
        auto face = [&](int k) { return k == -1 ? s.cell.LAYER_TOP_ELEVATION(kb + 1, i) : s.cell.LAYER_TOP_ELEVATION(layer(k), i); };
        auto& rel = s.rel;
        rel.TRIBUTARY_BRANCH(1) = 1;
        rel.ITR(1) = i;
        rel.QTR(1) = 10.0;
        rel.TRIBUTARY_PLACED_BY_ELEVATION(1) = true;
        rel.TRIBUTARY_PLACED_BY_DENSITY(1) = false;
        rel.TRIBUTARY_TOP_ELEVATION(1) = face(bc.top_face) + bc.top_offset;
        rel.TRIBUTARY_BOTTOM_ELEVATION(1) = face(bc.bottom_face) + bc.bottom_offset;
        s.run.TRIBUTARIES_PRESENT = true;
        s.run.NTRIBUTARIES_THIS_STEP = 1;
        for (Integer k = 1; k <= s.dims.NLAYERS; ++k) s.cell.SOURCE_SINK_FLOW(k, i) = 0.0;
        SOURCES_AND_SINKS(*c.model);

        const int first = std::min<int>(layer(bc.first), kb), last = std::min<int>(layer(bc.last), kb);
        EXPECT_EQ(rel.TRIBUTARY_TOP_LAYER(1), first) << bc.name;
        EXPECT_EQ(rel.TRIBUTARY_BOTTOM_LAYER(1), last) << bc.name;
        auto area = [&](int k) { return k == kt ? s.seg.SURFACE_CELL_AREA_OLD(i) : s.cell.CELL_AREA(k, i); };
        double band = 0.0;
        for (int k = first; k <= last; ++k) band += area(k);
        double total = 0.0;
        for (Integer k = 1; k <= s.dims.NLAYERS; ++k) {
            const double expected = k >= first && k <= last ? 10.0 * area(k) / band : 0.0;
            EXPECT_NEAR(s.cell.SOURCE_SINK_FLOW(k, i), expected, 1e-12) << bc.name << ", layer " << k;
            total += s.cell.SOURCE_SINK_FLOW(k, i);
        }
        EXPECT_NEAR(total, 10.0, 1e-12) << bc.name;
    }
}

}  // namespace
}  // namespace hs
