/*
 * Defines the branch arrays' allocation step, which allocates nothing for any dimensions.
 */
#include "control/state_branch.hpp"

namespace hs {

void BranchArrays::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
