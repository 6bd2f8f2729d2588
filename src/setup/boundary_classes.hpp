// Ice season at start, the cells closed by internal weirs, and the boundary
// class of each end of each branch.
//
// A branch-end code (UPSTREAM_HEAD_SEGMENT, DOWNSTREAM_HEAD_SEGMENT) reads:
// 0 a flow boundary; -1 an external head (elevation, temperature and
// concentrations from files); s > 0 an internal head joined to segment s of
// another branch; at the upstream end, a value below -1 whose absolute value
// is the last segment of another branch feeds the end with that branch's
// outflow.  Two branches whose upstream and downstream internal heads point at
// each other are a flow link (UPSTREAM_LINKED_HEADS).
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Closes the cells of every internal weir: at the weir's segment, from one
// layer above its top layer down to its bottom layer (cells outside segments
// 2 .. NSEGMENTS - 2 and layers 2 .. NLAYERS - 1 are never closed).
void SET_INTERNAL_WEIR_CELLS(ModelState& s);

// ICE_SEASON from the start day (fresh start) or the restored JDAY (restart),
// folded into the calendar year: after day 300 or before day 40, both strict.
void SET_ICE_SEASON(ModelState& s);

// The boundary classes of both ends of every branch, OUTFLOW_RECEIVING_BRANCH,
// the start value of CURRENT_DOWNSTREAM_HEAD_SEGMENT, and per waterbody
// EXTERNAL_HEAD_IN_WATERBODY and HORIZONTAL_WATERBODY.  A negative upstream
// code that names another branch's last segment is stored positive.
void SET_BRANCH_BOUNDARY_CLASSES(ModelState& s);

}  // namespace hs
