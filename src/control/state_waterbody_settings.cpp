/*
 * Gives the waterbody settings an allocate that reads no dimension count.
 */
#include "control/state_waterbody_settings.hpp"

namespace hs {

void WaterbodySettings::allocate(const Dimensions& d) { (void)d; }

}  // namespace hs
