// Small helpers shared by the stretches of step completion.
#pragma once

#include <cmath>

#include "state/model_state.hpp"

namespace hs::step {

// Sets the current waterbody, its surface layer and the active segment range
// of branch `jb` in the run's current indices.
inline void set_branch(ModelState& s, Integer jw, Integer jb) {
    s.run.IWATERBODY = jw;
    s.run.KT = s.wb.KTWB(jw);
    s.run.IBRANCH = jb;
    s.run.IUPSTREAM_SEGMENT = s.branch.CUS(jb);
    s.run.IDOWNSTREAM_SEGMENT = s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb);
}

// Whether branch `jb` lies in waterbody `jw`.
inline bool branch_in_waterbody(const ModelState& s, Integer jb, Integer jw) {
    return s.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= s.wbset.WATERBODY_LAST_BRANCH(jw);
}

// Depth to the bottom and to the middle of every layer of segment `i` below
// a water surface S metres above the bottom of layer `kt`.
inline void column_depths(ModelState& s, Integer jw, Integer kt, Integer i) {
    auto& c = s.cell;
    const auto& h = s.wb.LAYER_THICKNESS;
    const Integer nl = s.dims.NLAYERS;
    const Real S = s.seg.SURFACE_LAYER_THICKNESS(i);
    c.DEPTH_TO_LAYER_BOTTOM(kt, i) = S;
    c.DEPTH_TO_LAYER_MIDDLE(kt, i) = 0.5 * S;
    if (kt + 1 > nl) return;
    // The running depths stay in locals, each the sum stored for the layer
    // above plus this layer's part, so that the next layer need not wait
    // for them to come back from the tables.
    Real bottom = S + h(kt + 1, jw);
    Real middle = c.DEPTH_TO_LAYER_MIDDLE(kt, i) + 0.5 * (S + h(kt + 1, jw));
    c.DEPTH_TO_LAYER_BOTTOM(kt + 1, i) = bottom;
    c.DEPTH_TO_LAYER_MIDDLE(kt + 1, i) = middle;
    Real above = h(kt + 1, jw);
    for (Integer k = kt + 2; k <= nl; ++k) {
        const Real hk = h(k, jw);
        bottom = bottom + hk;
        middle = middle + 0.5 * (above + hk);
        c.DEPTH_TO_LAYER_BOTTOM(k, i) = bottom;
        c.DEPTH_TO_LAYER_MIDDLE(k, i) = middle;
        above = hk;
    }
}

// Width of layer k of segment i as the heat budget sees it: the cell's own
// width down to the bottom layer, 0 below it (the bathymetry may carry a
// small width or the bottom layer's width under the bottom).
inline Real width_within_bottom(const ModelState& s, Integer k, Integer i) {
    return k <= s.seg.BOTTOM_LAYER(i) ? s.cell.CELL_WIDTH(k, i) : 0.0;
}

}  // namespace hs::step
