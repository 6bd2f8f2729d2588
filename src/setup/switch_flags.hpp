// The reset of the model state at the start of a run, the run-wide logicals,
// and the logical flags that every keyword switch of the control file and of
// graph.npt is turned into once.
//
// A switch is on only when its 8-character field reads "      ON"; the four
// forcing switches (wind, inflow, outflow, heat exchange) are off only when
// they read "     OFF"; a method keyword that matches none of its texts leaves
// all its flags false and so selects the default method.  Every
// constituent-related flag is false when constituents are not computed.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Zeroes the work state on every start and, on a fresh start only, the state
// that a restart file restores (surface layers, water-surface deviations, ice
// cover, balance sums, temperatures, concentrations, velocities, ...); then
// sets the seeds (wind-stress factors 1, grid extremes, limiting cells) and
// the texts (print buffers blank, names right-adjusted, run stamp line blank).
void RESET_MODEL_STATE(ModelState& s);

// The run-wide logicals and presence flags, every keyword flag, the leap-year
// flag and ICE_COVER_ANY.
void SET_SWITCH_FLAGS(ModelState& s);

// Clears the extinction coefficients of the waterbodies that read their
// extinction from a file, and, when constituents are computed, sets the flux,
// output, suspended-solids, kinetic-rate and algal-limitation flags.
void SET_CONSTITUENT_FLAGS(ModelState& s);

// The whole stretch after the warning and error files are opened, in its
// order: RESET_MODEL_STATE, SET_SWITCH_FLAGS, SET_INTERNAL_WEIR_CELLS,
// SET_ICE_SEASON, SET_CONSTITUENT_FLAGS.  (The branch boundary classes
// follow it.)
void RESET_STATE_AND_SET_FLAGS(ModelState& s);

}  // namespace hs
