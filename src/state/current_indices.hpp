// The walk over every branch, waterbody by waterbody, that most stretches of
// the step make with the current indices set for the branch at hand.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Calls `f()` once per branch with IWATERBODY, its surface layer KT, IBRANCH
// and the branch's active range IUPSTREAM_SEGMENT .. IDOWNSTREAM_SEGMENT set.
// The loop counters are the state's own current indices, so they are left as
// the loop leaves them.
template <class F>
void for_each_branch(ModelState& s, F&& f) {
    RunScalars& r = s.run;
    for (r.IWATERBODY = 1; r.IWATERBODY <= s.dims.NWATERBODIES; ++r.IWATERBODY) {
        const Integer jw = r.IWATERBODY;
        for (r.IBRANCH = s.wbset.WATERBODY_FIRST_BRANCH(jw); r.IBRANCH <= s.wbset.WATERBODY_LAST_BRANCH(jw);
             ++r.IBRANCH) {
            r.KT = s.wb.KTWB(jw);
            r.IUPSTREAM_SEGMENT = s.branch.CUS(r.IBRANCH);
            r.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(r.IBRANCH);
            f();
        }
    }
}

}  // namespace hs
