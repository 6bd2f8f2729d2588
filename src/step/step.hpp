// Completion of an accepted step: the heat budget, the transport of heat and
// constituents, the moving surface and active segments, the balances, the
// end-of-step copies and the clock.  The driver calls, in this order, once the
// stability scan has accepted the hydrodynamic half of the step:
//
//   DEPTH_TABLES_AND_HEAT_BUDGET(model);        // depth tables, surface heat budget, boundary heat sources
//   TEMPERATURE_AND_CONSTITUENT_PASSES(model);  // transport of T2 and of every active constituent
//   SURFACE_LAYER_AND_SEGMENT_CHANGES(model);   // layers added and removed, segments added and removed
//   BRANCH_LINKS_AND_BALANCES(model);           // downstream-head links, water, energy and mass balances
//   END_OF_STEP_AND_CLOCK(model);               // copies, clock, RUN_FINISHED, next timestep
//
// TEMPERATURE_AND_CONSTITUENT_PASSES is, in this order, TEMPERATURE_PASSES and,
// when constituents are computed, CONSTITUENT_KINETICS_AND_SOURCES (kinetics,
// boundary sources, kinetic flux sums) and CONSTITUENT_PASSES (transport of
// every active constituent, derived constituents).
#pragma once

namespace hs {

struct Model;

void DEPTH_TABLES_AND_HEAT_BUDGET(Model& model);
void TEMPERATURE_AND_CONSTITUENT_PASSES(Model& model);
void TEMPERATURE_PASSES(Model& model);
void CONSTITUENT_KINETICS_AND_SOURCES(Model& model);
void CONSTITUENT_PASSES(Model& model);
void SURFACE_LAYER_AND_SEGMENT_CHANGES(Model& model);
void BRANCH_LINKS_AND_BALANCES(Model& model);
void END_OF_STEP_AND_CLOCK(Model& model);

}  // namespace hs
