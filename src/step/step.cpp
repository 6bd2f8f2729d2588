#include "step/step.hpp"

#include "driver/model.hpp"

namespace hs {

// Not built yet: each stretch leaves the state as the hydrodynamics left it.
void DEPTH_TABLES_AND_HEAT_BUDGET(Model&) {}
void TEMPERATURE_AND_CONSTITUENT_PASSES(Model&) {}
void SURFACE_LAYER_AND_SEGMENT_CHANGES(Model&) {}
void BRANCH_LINKS_AND_BALANCES(Model&) {}
void END_OF_STEP_AND_CLOCK(Model&) {}

}  // namespace hs
