// A downstream internal head whose joined branch has lost its first
// segments: the water and the boundary column come from the joined branch's
// current first segment, never from the inactive one the control file named.
#include <gtest/gtest.h>

#include "../driver/basin_case.hpp"
#include "hydrodynamics/hydrodynamics.hpp"

namespace hs::testing {
namespace {

TEST(InternalHead, DownstreamHeadUsesTheJoinedBranchsCurrentSegment) {
    BasinRun run(BasinCase{}, "internal_head");
    run.set_up();
    ModelState& s = run.state();
    const int kt = s.wb.KTWB(1), named = 5, current = 8, id = 25;
    BranchArrays& br = s.branch;
    br.DOWNSTREAM_FLOW_BOUNDARY(1) = false;
    br.DOWNSTREAM_HEAD_BOUNDARY(1) = true;
    br.DOWNSTREAM_INTERNAL_HEAD(1) = true;
    br.DOWNSTREAM_HEAD_BRANCH(1) = 1;
    br.DOWNSTREAM_HEAD_SEGMENT(1) = named;
    br.CURRENT_DOWNSTREAM_HEAD_SEGMENT(1) = current;
    for (int k = kt; k <= s.seg.BOTTOM_LAYER(current); ++k) {
        s.cell.TEMPERATURE(k, named) = 10.0;
        s.cell.TEMPERATURE(k, current) = 20.0;
        br.DOWNSTREAM_HEAD_LAYER_VOLUME(k, 1) = 36.0;
    }
    s.run.DLT = 60.0;
    s.cell.SOURCE_SINK_FLOW.fill(0.0);
    SOURCES_AND_SINKS(*run.model);
    for (int k = kt; k <= s.seg.BOTTOM_LAYER(id + 1); ++k) {
        EXPECT_EQ(s.cell.SOURCE_SINK_FLOW(k, current), 36.0 / 60.0) << "layer " << k;
        EXPECT_EQ(s.cell.SOURCE_SINK_FLOW(k, named), 0.0) << "layer " << k;
    }

    s.run.IWATERBODY = 1;
    s.run.IBRANCH = 1;
    s.run.KT = kt;
    s.run.IUPSTREAM_SEGMENT = br.CUS(1);
    s.run.IDOWNSTREAM_SEGMENT = id;
    BOUNDARY_COLUMNS_AND_PRESSURE(*run.model);
    for (int k = kt; k <= s.seg.BOTTOM_LAYER(id + 1); ++k) EXPECT_EQ(s.cell.T2(k, id + 1), 20.0) << "layer " << k;
}

}  // namespace
}  // namespace hs::testing
