/*
 * Supplies the release arrays' allocate, which returns without reserving any memory.
 */
#include "control/state_releases.hpp"

namespace hs {

void ReleaseArrays::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
