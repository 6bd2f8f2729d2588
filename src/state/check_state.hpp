// A scan of the whole model state for values that are not finite.
#pragma once

#include "state/model_state.hpp"

namespace hs {

// Throws NonFiniteValue naming the array, the element and `stage` for the
// first real of the state that is a NaN or an infinity.
void CHECK_STATE_FINITE(ModelState& s, const char* stage);

}  // namespace hs
