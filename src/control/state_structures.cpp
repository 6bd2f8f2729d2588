/*
 * Defines allocate for the structure arrays; calling it changes no state.
 */
#include "control/state_structures.hpp"

namespace hs {

void StructureArrays::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
