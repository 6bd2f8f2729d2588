// Model state: ConstituentFields (filled in as the subsystems are built).
#pragma once

#include "control/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct ConstituentFields {
    void allocate(const Dimensions& d);
};

}  // namespace hs
