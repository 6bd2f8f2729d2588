// How each waterbody's initial temperature, sediment, epiphyton and
// constituent concentrations are obtained, and whether the run is a restart.
//
// An initial-condition code of 0 or more is a uniform value in the quantity's
// unit, exactly -1 selects the waterbody's vertical profile file, below -1 its
// longitudinal profile file; a code between -1 and 0 selects nothing.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Sets RESTART_INPUT_ON and CONSTITUENT_COMPUTATION_ON from their switches,
// the uniform / vertical-profile / longitudinal-profile flags of every
// quantity and waterbody, and VERTICAL_PROFILE_NEEDED and
// LONGITUDINAL_PROFILE_NEEDED per waterbody.  Runs after graph.npt and before
// the restart file.
void DECODE_INITIAL_CONDITIONS(ModelState& s);

}  // namespace hs
