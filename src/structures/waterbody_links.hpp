// Waterbody links: branches of different waterbodies, each with its own layer
// grid, joined at internal heads.  Flows, velocities, profiles, momentum and
// the heat and mass the head flows carry are remapped between the two grids
// by the overlap of the layers' elevation ranges.
//
// Each entry works on the current indices (IWATERBODY, IBRANCH, ISEGMENT,
// IUPSTREAM_SEGMENT, IDOWNSTREAM_SEGMENT, KT) set by its caller.
//
// What the remapping keeps:
// - every layer of the giving column hands out all of itself, shared among
//   the receiving layers in proportion to the overlap of their elevation
//   ranges; a part above the receiving surface goes to the receiving surface
//   layer, a part below the receiving bottom to the receiving bottom layer;
//   so the remapped flows add up to the head flow, and velocities times the
//   receiving face areas add up to the flow that reaches the face;
// - the heat and mass of the head sources follow exactly the layer pairs of
//   the head flows of the same step, each pair valued at the cell its water
//   comes from, so what one waterbody loses the other gains.
#pragma once

#include <vector>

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
    void UPSTREAM_HEAD_VELOCITY(ModelState& s);
    // The momentum and lateral inflow that branch IBRANCH_JOINED of another
    // waterbody brings into ISEGMENT at its upstream or downstream end; the
    // caller sets JUNCTION_ANGLE (rad) first, or passes it.
    void UPSTREAM_BRANCH_MOMENTUM(ModelState& s) { UPSTREAM_BRANCH_MOMENTUM(s, s.run.JUNCTION_ANGLE); }
    void DOWNSTREAM_BRANCH_MOMENTUM(ModelState& s) { DOWNSTREAM_BRANCH_MOMENTUM(s, s.run.JUNCTION_ANGLE); }
    void UPSTREAM_BRANCH_MOMENTUM(ModelState& s, Real junction_angle);
    void DOWNSTREAM_BRANCH_MOMENTUM(ModelState& s, Real junction_angle);

    // Step completion: heat or mass carried by this step's head flows, from
    // the old-level plane `field` of the pass, into `sources` at the joined
    // segment (subtracted for an upstream head, added for a downstream head).
    void UPSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field, ArrayBase<Real, 2>& sources);
    void DOWNSTREAM_HEAD_SOURCES(ModelState& s, const ArrayBase<Real, 2>& field, ArrayBase<Real, 2>& sources);
    // The same from the heat or mass that the branch's own transport moved
    // through the head in each of its layers over the last step (`transfer`,
    // NLAYERS values, layer 1 first: deg C m^3 or g), shared out by this
    // step's head flows; what the branch booked crossing the head is then
    // exactly what the joined segment receives.
    void UPSTREAM_HEAD_SOURCES(ModelState& s, const Real* transfer, ArrayBase<Real, 2>& sources);
    void DOWNSTREAM_HEAD_SOURCES(ModelState& s, const Real* transfer, ArrayBase<Real, 2>& sources);

    // Work arrays.
    Array1<Real> UPSTREAM_SIDE_FACE_ELEVATION;    // m, layer tops at the face on the upstream side of a link
    Array1<Real> DOWNSTREAM_SIDE_FACE_ELEVATION;  // m, layer tops at the face on the downstream side
    Array1<Real> HEAD_CONCENTRATION_SUM;          // per constituent: weight x concentration of one target layer
    Array2<Real> UPSTREAM_HEAD_REMAPPED_FLOW;     // m^3/s (layer, joined segment), positive downstream along the branch
    Array2<Real> DOWNSTREAM_HEAD_REMAPPED_FLOW;   // m^3/s (layer, joined segment)

    // One share of a head flow: the part of source layer `source` (in the
    // branch's grid) that reaches target layer `target` of the joined segment.
    struct Share {
        Integer target;
        Integer source;
        Real fraction;  // of the source layer
        Real flow;      // m^3/s
    };
    // The shares of the latest head flows of each branch, which the head
    // sources of the same step value.
    const std::vector<Share>& upstream_shares(Integer branch) const { return upstream_shares_[branch]; }
    const std::vector<Share>& downstream_shares(Integer branch) const { return downstream_shares_[branch]; }

private:
    std::vector<std::vector<Share>> upstream_shares_, downstream_shares_;
};

}  // namespace hs
