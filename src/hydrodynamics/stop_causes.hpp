// The physical reasons a run may stop for that the state itself shows.
//
// A value that is not finite, or a surface layer of negative thickness at
// the smallest timestep, names the array and the cell where the numbers
// broke down, not why.  Some causes can be read off the state at that
// moment: a withdrawal that takes more water in one step than its segment
// holds drains the segment.  (An external head below the bottom of the grid
// is refused where its file is read.)  These are told so that the message
// names the segment and the cause.
#pragma once

#include <string>

#include "state/model_state.hpp"

namespace hs {

// Lines that name each known cause found in the state (the segment, the
// flows and volumes), one to a line; "" when none is found or the
// state is not yet laid out.
std::string KNOWN_CAUSES_OF_STOP(const ModelState& s);

}  // namespace hs
