/*
 * Derives start-up flags from the input: cells closed by weirs, the ice season, and the kind of
 * boundary at each branch end. The branch classes come from the signed head-segment codes, and one
 * branch's codes can also set values of another branch. The flow and head flags decide, among
 * other things, which branches the snapshot report lists.
 */
#include "setup/boundary_classes.hpp"

#include <cmath>
#include <cstdlib>

#include "boundary/surface_physics.hpp"

#include "setup/setup_common.hpp"

namespace hs {

// A weir with top layer 5 and bottom layer 8 closes layers 4 to 8. The segment counter is the one
// in the run state, so its value changes here.
void SET_INTERNAL_WEIR_CELLS(ModelState& s) {
    if (!s.run.INTERNAL_WEIRS_PRESENT) return;
    const auto& rel = s.rel;
    for (Integer j = 1; j <= s.dims.NINTERNAL_WEIRS; ++j) {
        for (s.run.ISEGMENT = 2; s.run.ISEGMENT <= s.dims.NSEGMENTS - 2; ++s.run.ISEGMENT) {
            const Integer i = s.run.ISEGMENT;
            if (i != rel.INTERNAL_WEIR_SEGMENT(j)) continue;
            for (Integer k = 2; k <= s.dims.NLAYERS - 1; ++k)
                if (rel.INTERNAL_WEIR_TOP_LAYER(j) - 1 <= k && k <= rel.INTERNAL_WEIR_BOTTOM_LAYER(j))
                    s.cell.INTERNAL_WEIR_CELL(k, i) = true;
        }
    }
}

void SET_ICE_SEASON(ModelState& s) {
    // JDAY is set by the clock start, after this; a restart has restored it.
    const Real day = s.run.RESTART_INPUT_ON ? s.run.JDAY : s.run.START_JDAY;
    // The day of the calendar year, as the step judges the season: a run
    // that starts on day 450 of a 365-day year starts on day 85 of the next.
    const Real whole = std::floor(day);
    Integer day_of_year = static_cast<Integer>(whole);
    // Year and leap flag are local copies, so folding the day leaves the calendar in the run state
    // as it was.
    Integer year = s.run.CALENDAR_YEAR;
    bool leap = s.run.LEAP_YEAR_FLAG;
    boundary::fold_into_year(day_of_year, year, leap);
    // The fraction of the day is put back after folding: 450.5 in a 365-day year gives 85.5.
    const Real folded = day_of_year + (day - whole);
    s.run.ICE_SEASON = folded > 300.0 || folded < 40.0;
}

void SET_BRANCH_BOUNDARY_CLASSES(ModelState& s) {
    setup::check_grid_layout(s);
    auto& b = s.branch;
    const Integer nb = s.dims.NBRANCHES;

    // This needs a pass of its own: the main loop sets OUTFLOW_RECEIVING_BRANCH of other branches,
    // and clearing it there could wipe an entry already made.
    for (Integer jb = 1; jb <= nb; ++jb) {
        b.OUTFLOW_RECEIVING_BRANCH(jb) = 0;
        b.CURRENT_DOWNSTREAM_HEAD_SEGMENT(jb) = b.DOWNSTREAM_HEAD_SEGMENT(jb);
    }

    for (Integer jb = 1; jb <= nb; ++jb) {
        const Integer d = b.UPSTREAM_HEAD_SEGMENT(jb);
        const Integer dhs = b.DOWNSTREAM_HEAD_SEGMENT(jb);
        b.UPSTREAM_FLOW_BOUNDARY(jb) = d == 0;
        b.DOWNSTREAM_FLOW_BOUNDARY(jb) = dhs == 0;
        b.UPSTREAM_HEAD_BOUNDARY(jb) = d != 0;
        b.UPSTREAM_INTERNAL_HEAD(jb) = d > 0;

        if (d != 0) {
            const Integer seg = std::abs(d);
            const Integer jj = setup::branch_holding_segment(s, seg);
            // Only a join onto the last segment of the branch holding it can
            // become a flow link.
            if (jj != 0 && seg == b.BRANCH_DOWNSTREAM_SEGMENT(jj)) {
                // Example: branch 1 ends at segment 10 with downstream code 13, and branch 2
                // starts at 13 with upstream code 10. Branch 2 then changes from a head to a flow
                // boundary.
                if (b.DOWNSTREAM_HEAD_SEGMENT(jj) == b.BRANCH_UPSTREAM_SEGMENT(jb)) {
                    b.UPSTREAM_FLOW_BOUNDARY(jb) = true;
                    b.UPSTREAM_LINKED_HEADS(jb) = true;
                    b.UPSTREAM_FLOW_FROM_BRANCH(jb) = true;
                    b.UPSTREAM_HEAD_BOUNDARY(jb) = false;
                    b.UPSTREAM_INTERNAL_HEAD(jb) = false;
                }
                if (d < 0) {
                    b.UPSTREAM_FLOW_BOUNDARY(jb) = true;
                    b.UPSTREAM_FLOW_FROM_BRANCH_INPUT(jb) = true;
                    b.UPSTREAM_FLOW_FROM_BRANCH(jb) = true;
                    b.UPSTREAM_HEAD_BOUNDARY(jb) = false;
                    // The code loses its sign here, while d keeps the original value for this
                    // pass.
                    b.UPSTREAM_HEAD_SEGMENT(jb) = seg;
                    for (Integer j = 1; j <= nb; ++j)
                        if (b.BRANCH_DOWNSTREAM_SEGMENT(j) == seg) {
                            b.OUTFLOW_RECEIVING_BRANCH(j) = jb;
                            break;
                        }
                }
            }
        }

        b.DOWNSTREAM_INTERNAL_HEAD(jb) = dhs > 0;
        b.DOWNSTREAM_HEAD_BOUNDARY(jb) = dhs != 0;
        // The stored code is read, not d, so a join made positive above does not count as
        // external.
        b.UPSTREAM_EXTERNAL_HEAD(jb) = b.UPSTREAM_HEAD_SEGMENT(jb) == -1;
        b.DOWNSTREAM_EXTERNAL_HEAD(jb) = dhs == -1;
    }

    // This loop only ever sets the first flag to true and the second to false, so both need their
    // opposite start values beforehand. One sloping branch is enough to make the waterbody not
    // horizontal.
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        for (Integer jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb) {
            if (b.UPSTREAM_EXTERNAL_HEAD(jb) || b.DOWNSTREAM_EXTERNAL_HEAD(jb))
                s.wb.EXTERNAL_HEAD_IN_WATERBODY(jw) = true;
            if (b.BRANCH_SLOPE(jb) != 0.0) s.wb.HORIZONTAL_WATERBODY(jw) = false;
        }
}

}  // namespace hs
