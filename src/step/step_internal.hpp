// The pieces of step completion below the five entry points, reachable by
// the tests one by one.
#pragma once

#include "state/model_state.hpp"

namespace hs {
struct Model;
}

namespace hs::step {

// End of the step: clears the step's sources, copies the new level into the
// start-of-step arrays, rebuilds the surface geometry and the internal-head
// carry-over, and makes the non-negative copy of the constituents.
void end_of_step_copies(ModelState& s);

// Clock, next timestep, calendar, ice season and kinetics-step flag.
void advance_clock(ModelState& s);

// Depth tables of every waterbody's active columns.
void depth_tables(ModelState& s);

// Surface, short-wave, sediment and ice heat of the current branch
// (IWATERBODY, IBRANCH, KT, IUPSTREAM_SEGMENT, IDOWNSTREAM_SEGMENT set).
void branch_surface_heat(Model& m);

// Heat carried by the flows across the current branch's boundaries, with the
// volume sums.
void branch_boundary_heat(Model& m);

// With the ice computation off in a waterbody, the first cell of the run
// whose new temperature lies below freezing draws one warning.
void warn_freezing_without_ice(Model& m);

// Boundary sources of every active constituent on the current branch.
void branch_constituent_sources(Model& m);

// Layers added and removed (with the segments of each branch) in waterbody jw.
void waterbody_layer_changes(Model& m, Integer jw);

// Downstream-head links and the water, energy and mass balances.
void downstream_head_links(ModelState& s);
void balances(Model& m);

}  // namespace hs::step
