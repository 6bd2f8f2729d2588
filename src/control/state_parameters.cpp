/*
 * Implements allocate for the constituent parameters; the dimensions have no effect.
 */
#include "control/state_parameters.hpp"

namespace hs {

void ConstituentParameters::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
