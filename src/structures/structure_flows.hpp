// Flows of the hydraulic structures between two water levels: pipes (with the
// unsteady culvert solution inside them), spillways and gates.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Pipes and the culvert solver that runs inside them.  The per-pipe solution
// states live in the model state, so that the step can save them before an
// attempt and put them back when the attempt is rejected.
class PipeFlows {
public:
    // Start-up, once each, right after the state is allocated.
    void OPEN_CHANNEL_INITIALIZE(ModelState& s);
    void PIPE_FLOW_INITIALIZE(ModelState& s);

    // This attempt's PIPE_DISCHARGE of every pipe.
    void PIPE_FLOW(ModelState& s, Integer nit, Real jday);
};

// SPILLWAY_DISCHARGE of every spillway, GATE_DISCHARGE of every gate.
void SPILLWAY_FLOW(ModelState& s);
void GATE_FLOW(ModelState& s);

}  // namespace hs
