/*
 * Tests the grid limits taken from the control file and stops at the first bad one with an
 * InputError that names its card and field. The state is only read. The tests go from the layer
 * count through the branch and waterbody ranges to the membership of branches.
 */
#include "setup/setup_common.hpp"

#include "core/errors.hpp"

namespace hs::setup {

void check_grid_layout(const ModelState& s) {
    const auto& d = s.dims;
    if (d.NLAYERS < 3)
        throw InputError(s.input_lines.control_file, s.input_lines.line("NLAYERS"), "GRID", "NLAYERS",
                         "the grid needs at least three layers (a boundary layer at the top and "
                         "at the bottom and one layer of water), not " + std::to_string(d.NLAYERS));
    for (Integer jb = 1; jb <= d.NBRANCHES; ++jb) {
        const Integer us = s.branch.BRANCH_UPSTREAM_SEGMENT(jb);
        const Integer ds = s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
        // us - 1 and ds + 1 are the boundary segments, so with NSEGMENTS = 10 a branch can reach
        // from 2 to 9 at most. A branch of one segment (us == ds) passes.
        if (us < 2 || ds > d.NSEGMENTS - 1 || us > ds)
            throw InputError(s.input_lines.control_file, s.input_lines.line("BRANCH_UPSTREAM_SEGMENT", jb), "BRANCH",
                             "BRANCH_UPSTREAM_SEGMENT",
                             "branch " + std::to_string(jb) + " runs from segment " +
                                 std::to_string(us) + " to " + std::to_string(ds) +
                                 "; its segments and the boundary segment at each end must lie "
                                 "in 1 .. " + std::to_string(d.NSEGMENTS) +
                                 " with the upstream segment first");
    }
    for (Integer jw = 1; jw <= d.NWATERBODIES; ++jw) {
        const Integer bs = s.wbset.WATERBODY_FIRST_BRANCH(jw);
        const Integer be = s.wbset.WATERBODY_LAST_BRANCH(jw);
        if (bs < 1 || be > d.NBRANCHES || bs > be)
            throw InputError(s.input_lines.control_file, s.input_lines.line("WATERBODY_FIRST_BRANCH", jw), "WATERBODY",
                             "WATERBODY_FIRST_BRANCH",
                             "waterbody " + std::to_string(jw) + " has branches " +
                                 std::to_string(bs) + " to " + std::to_string(be) +
                                 "; they must lie in 1 .. " + std::to_string(d.NBRANCHES) +
                                 " with the first branch first");
    }
    // The range test above accepts gaps: waterbodies holding branches 1 to 2 and 4 to 5 both pass
    // it, and branch 3 is caught here by the lookup result 0. The message points at the last
    // waterbody's line, as the gap belongs to no single waterbody.
    for (Integer jb = 1; jb <= d.NBRANCHES; ++jb)
        if (waterbody_holding_branch(s, jb) == 0)
            throw InputError(s.input_lines.control_file, s.input_lines.line("WATERBODY_LAST_BRANCH", d.NWATERBODIES),
                             "WATERBODY", "WATERBODY_LAST_BRANCH",
                             "branch " + std::to_string(jb) + " belongs to no waterbody");
}

}  // namespace hs::setup
