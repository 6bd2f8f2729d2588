// The calls of step completion into the water-quality kinetics.  The
// kinetics are not part of the model yet: until they are, these do nothing
// and every constituent moves with the kinetic sources it already holds
// (zero from set-up).
#pragma once

namespace hs {
struct Model;
}

namespace hs::step {

// Rates and sources of the current branch (IWATERBODY, IBRANCH, KT,
// IUPSTREAM_SEGMENT, IDOWNSTREAM_SEGMENT set): on a kinetics step the
// temperature multipliers, process rates and each active constituent's
// kinetics with the carbonate system; every step the sediment and epiphyton.
void branch_kinetics(Model& m);

// Kinetic fluxes of waterbody IWATERBODY accumulated over the step.
void accumulate_kinetic_fluxes(Model& m);

// Derived constituents, once per step after the constituent passes.
void derived_constituents(Model& m);

// Temperature multipliers and process rates of the current branch after its
// active grid has changed (a layer or segments added).
void rates_after_grid_change(Model& m);

}  // namespace hs::step
