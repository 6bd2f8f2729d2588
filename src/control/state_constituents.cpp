/*
 * Allocation for the constituent fields, a struct without data members to size.
 */
#include "control/state_constituents.hpp"

namespace hs {

void ConstituentFields::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
