#include "step/kinetics_calls.hpp"

#include "driver/model.hpp"

namespace hs::step {

void branch_kinetics(Model& m) { m.kinetics.BRANCH_KINETICS(m.state); }
void accumulate_kinetic_fluxes(Model& m) { m.kinetics.ACCUMULATE_KINETIC_FLUXES(m.state); }
void derived_constituents(Model& m) { m.kinetics.DERIVED_CONSTITUENTS(m.state); }
void rates_after_grid_change(Model& m) {
    m.kinetics.TEMPERATURE_MULTIPLIERS(m.state);
    m.kinetics.PROCESS_RATES(m.state);
}

}  // namespace hs::step
