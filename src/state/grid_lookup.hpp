// Which branch holds a segment and which waterbody holds a branch, by their
// fixed ranges from the control file.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// The lowest branch whose range BRANCH_UPSTREAM_SEGMENT ..
// BRANCH_DOWNSTREAM_SEGMENT holds segment `i`; 0 when none does.
inline Integer branch_holding_segment(const ModelState& s, Integer i) {
    for (Integer jb = 1; jb <= s.dims.NBRANCHES; ++jb)
        if (s.branch.BRANCH_UPSTREAM_SEGMENT(jb) <= i && i <= s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb)) return jb;
    return 0;
}

// The lowest waterbody whose range WATERBODY_FIRST_BRANCH ..
// WATERBODY_LAST_BRANCH holds branch `jb`; 0 when none does.
inline Integer waterbody_holding_branch(const ModelState& s, Integer jb) {
    for (Integer jw = 1; jw <= s.dims.NWATERBODIES; ++jw)
        if (s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw)) return jw;
    return 0;
}

}  // namespace hs
