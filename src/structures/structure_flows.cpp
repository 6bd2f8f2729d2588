#include "structures/structure_flows.hpp"

#include "core/errors.hpp"

namespace hs {

namespace {
[[noreturn]] void not_built(const char* what) {
    throw ModelStop(std::string(what) + " are not available in this version");
}
}  // namespace

void PipeFlows::OPEN_CHANNEL_INITIALIZE(ModelState&) {}
void PipeFlows::PIPE_FLOW_INITIALIZE(ModelState&) {}
void PipeFlows::PIPE_FLOW(ModelState&, Integer, Real) { not_built("pipes"); }
void SPILLWAY_FLOW(ModelState&) { not_built("spillways"); }
void GATE_FLOW(ModelState&) { not_built("gates"); }

}  // namespace hs
