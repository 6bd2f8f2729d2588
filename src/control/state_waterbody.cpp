/*
 * Implements the waterbody state's allocate, which does no work for any dimensions.
 */
#include "control/state_waterbody.hpp"

namespace hs {

void WaterbodyState::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
