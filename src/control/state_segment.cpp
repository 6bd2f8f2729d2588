/*
 * Holds the segment arrays' allocate, which takes the dimensions and changes nothing.
 */
#include "control/state_segment.hpp"

namespace hs {

void SegmentArrays::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
