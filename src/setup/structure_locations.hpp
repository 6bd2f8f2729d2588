// The branch and waterbody of both ends of every spillway, pipe, gate and
// pump, and the outlet-structure arrays with their final size.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Locates every structure end (spillways, pipes, gates, pumps, each in index
// order); switches TRIBUTARIES_PRESENT and WITHDRAWALS_PRESENT on for lateral
// structures; enlarges NOUTLETS_MAX by one reserved outlet slot for every
// in-line structure at its branch's last segment; finds the waterbody of the
// reverse-flow source branch; allocates the outlet arrays with the enlarged
// NOUTLETS_MAX, copies the control file's outlet structures into them and
// releases the five input arrays.  A structure end that lies in no branch is
// refused with InputError (every branch lies in a waterbody: see
// setup::check_grid_layout).
void LOCATE_STRUCTURES(ModelState& s);

}  // namespace hs
