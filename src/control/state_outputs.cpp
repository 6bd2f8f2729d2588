/*
 * Allocation for the output settings, which hold no arrays to size.
 */
#include "control/state_outputs.hpp"

namespace hs {

void OutputSettings::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
