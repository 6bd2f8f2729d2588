// Model state: OutputSettings (filled in as the subsystems are built).
#pragma once

#include "control/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct OutputSettings {
    void allocate(const Dimensions& d);
};

}  // namespace hs
