#include "step/step.hpp"

#include "driver/model.hpp"
#include "step/step_internal.hpp"

namespace hs {

void DEPTH_TABLES_AND_HEAT_BUDGET(Model&) {}
void TEMPERATURE_AND_CONSTITUENT_PASSES(Model&) {}
void SURFACE_LAYER_AND_SEGMENT_CHANGES(Model&) {}
void BRANCH_LINKS_AND_BALANCES(Model&) {}

void END_OF_STEP_AND_CLOCK(Model& model) {
    step::end_of_step_copies(model.state);
    step::advance_clock(model.state);
}

}  // namespace hs
