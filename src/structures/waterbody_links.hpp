// Waterbody links: branches of different waterbodies, each with its own layer
// grid, joined at internal heads.  Flows, velocities, profiles, momentum and
// the heat and mass the head flows carry are remapped between the two grids
// by the overlap of the layers' elevation ranges.
//
// Each entry works on the current indices (IWATERBODY, IBRANCH, ISEGMENT,
// IUPSTREAM_SEGMENT, IDOWNSTREAM_SEGMENT, KT) set by its caller.
#pragma once

#include "core/array.hpp"
#include "state/model_state.hpp"

namespace hs {

class WaterbodyLinks {
public:
    // Start-up: the work arrays, once, right after the state is allocated.
    void WATERBODY(ModelState& s);

    // Hydrodynamic half of the step.
    void UPSTREAM_HEAD_FLOWS(ModelState& s);
    void DOWNSTREAM_HEAD_FLOWS(ModelState& s);
    void UPSTREAM_HEAD_PROFILES(ModelState& s);
    void DOWNSTREAM_HEAD_PROFILES(ModelState& s);
    void UPSTREAM_BRANCH_MOMENTUM(ModelState& s);
    void DOWNSTREAM_BRANCH_MOMENTUM(ModelState& s);
    void UPSTREAM_HEAD_VELOCITY(ModelState& s);

    // Step completion: heat or mass carried by the head flows, from the
    // old-level plane `field` of the pass, into `sources` at the joined segment.
    void UPSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field, ArrayBase<Real, 2>& sources);
    void DOWNSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field, ArrayBase<Real, 2>& sources);
};

}  // namespace hs
