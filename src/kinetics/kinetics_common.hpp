// Small helpers shared by the kinetics entries: the geometry of the cells of
// the current branch and the zeroing of accumulation planes.
#pragma once

#include <algorithm>

#include "core/parallel_columns.hpp"
#include "state/model_state.hpp"

namespace hs::kinetics_detail {

// Thickness of cell (k, i): the surface cell's own thickness at the start of
// the step, the waterbody's layer thickness below it.
inline Real cell_thickness(const ModelState& s, Integer k, Integer i) {
    return k == s.run.KT ? s.seg.SURFACE_LAYER_THICKNESS_OLD(i) : s.wb.LAYER_THICKNESS(k, s.run.IWATERBODY);
}

// Cross-section area of cell (k, i), the surface cell's own at the start of
// the step.
inline Real cell_area(const ModelState& s, Integer k, Integer i) {
    return k == s.run.KT ? s.seg.SURFACE_CELL_AREA_OLD(i) : s.cell.CELL_AREA(k, i);
}

// Width of the cell below (k, i); 0 below the bottom layer whatever the
// bathymetry holds there.
inline Real width_below(const ModelState& s, Integer k, Integer i) {
    return k >= s.seg.BOTTOM_LAYER(i) ? 0.0 : s.cell.CELL_WIDTH(k + 1, i);
}

// Of what settles out of the cell above (k, i), k below the surface cell, the
// share that reaches cell (k, i), as a factor on the gain of a cell that takes
// the loss of the cell above per unit area over its own thickness.  Where the
// cell is no wider than the one above, the factor is 1: the rest of the upper
// cell's floor is bed, and the sediment takes what falls on it.  Where the
// cell is wider, only the width of the cell above lets anything through: the
// factor is the ratio of the two widths, and the cell gains the mass the
// narrower one loses, no more.
inline Real settling_reach(const ModelState& s, Integer k, Integer i) {
    const Real above = cell_area(s, k - 1, i) * cell_thickness(s, k, i);
    const Real own = cell_area(s, k, i) * cell_thickness(s, k - 1, i);
    return above < own ? above / own : 1.0;
}

// Width of the layer that holds the water surface of segment i.
inline Real surface_width(const ModelState& s, Integer i) {
    const Integer ks = s.seg.SURFACE_LAYER_OF_SEGMENT(i);
    if (ks >= 1 && ks <= s.dims.NLAYERS && s.cell.CELL_WIDTH(ks, i) > 0.0) return s.cell.CELL_WIDTH(ks, i);
    return s.cell.CELL_WIDTH(s.run.KT, i);
}

// Width of cell (k, i): the surface layer's for the surface cell.
inline Real cell_width(const ModelState& s, Integer k, Integer i) {
    return k == s.run.KT ? surface_width(s, i) : s.cell.CELL_WIDTH(k, i);
}

// The sediment floor a cell touches per metre of segment length: its width
// less the width of the cell below, never negative (a cell narrower than the
// one below has no floor of its own).
inline Real exposed_floor(const ModelState& s, Integer k, Integer i) {
    return std::max(0.0, cell_width(s, k, i) - width_below(s, k, i));
}

// Sets plane v to 0 in the layers of the segments iu .. id that lie outside
// the active cells (above KT or below the bottom layer); the caller writes
// every active cell.  Together that leaves what zero_columns and a sum into
// the active cells leave.
template <class V>
inline void zero_outside_active(V& v, const ModelState& s, Integer iu, Integer id) {
    const Integer nl = s.dims.NLAYERS, kt = s.run.KT;
    for (Integer i = iu; i <= id; ++i) {
        const Integer kb = s.seg.BOTTOM_LAYER(i);
        const Integer above = std::min(kt - 1, nl);
        for (Integer k = 1; k <= above; ++k) v(k, i) = 0.0;
        for (Integer k = std::max(kb + 1, std::max(kt, 1)); k <= nl; ++k) v(k, i) = 0.0;
    }
}

// Sets plane v to 0 in every layer of the segments iu .. id.
template <class V>
inline void zero_columns(V& v, Integer nlayers, Integer iu, Integer id) {
    for (Integer i = iu; i <= id; ++i)
        for (Integer k = 1; k <= nlayers; ++k) v(k, i) = 0.0;
}

// column(i) for every segment of the current branch, on several threads when
// the branch is large (core/parallel_columns.hpp); ISEGMENT is left past the
// last segment, as a loop in it would leave it.  A column's work may read
// the shared indices but must not write them.
template <class Body>
inline void for_branch_columns(ModelState& s, Body&& column) {
    const Integer iu = s.run.IUPSTREAM_SEGMENT, id = s.run.IDOWNSTREAM_SEGMENT;
    const bool parallel = columns_in_parallel(active_cells_of_columns(s.seg.BOTTOM_LAYER, s.run.KT, iu, id));
    for_each_column(iu, id, parallel, column);
    s.run.ISEGMENT = std::max(iu, id + 1);
}

}  // namespace hs::kinetics_detail
