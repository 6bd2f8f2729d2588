/*
 * Gives the step's calls into the kinetics empty bodies, so they leave the model unchanged.
 */
#include "step/kinetics_calls.hpp"

#include "driver/model.hpp"

namespace hs::step {

void branch_kinetics(Model&) {}
void accumulate_kinetic_fluxes(Model&) {}
void derived_constituents(Model&) {}
void rates_after_grid_change(Model&) {}

}  // namespace hs::step
