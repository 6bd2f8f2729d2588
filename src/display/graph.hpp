// The graphs of the run: one array viewer per hydrodynamic field, constituent
// slot and derived constituent whose graph switch is on, each showing the
// field over the whole grid (all waterbodies side by side), captioned with
// the model time and date.
//
// Graph n is hydrodynamic field n (n = 1 .. 15), then constituent slot
// n - 15, then derived constituent n - 15 - NCONSTITUENTS.  One viewer array
// serves every graph: it is filled with a graph's field right before that
// graph's viewer is started or refreshed.
#pragma once

#include <limits>
#include <string>

#include "core/array.hpp"
#include "core/types.hpp"
#include "display/array_viewer.hpp"
#include "state/model_state.hpp"

namespace hs {

// The unit part of a graph label: the text after its first comma without
// the blanks around it ("Temperature, deg C" gives "deg C"); empty without a
// comma.
std::string graph_unit(const Text<43>& label);

// Length of the name part of a graph label: the larger of the position of
// the first "]" and the position of the first "," less one; when that is 0,
// the length of the label without its leading and trailing blanks.
Integer graph_name_length(const Text<43>& label);

// The 44-character caption: "    Julian day = ", JDAY with `decimals`
// decimals, the month name, the day and the year.
std::string graph_caption(const ModelState& s, int decimals);

class Graph {
public:
    explicit Graph(ArrayViewerLibrary& viewers) : viewers_(viewers) {}

    // Allocates the handle table and the viewer array.
    void GRAPH(const ModelState& s);
    // Opens and configures the viewer of graph n; sets `name_length`.
    void START_GRAPH(const ModelState& s, Integer n, const View2<Real>& values, const Text<43>& label,
                     Real minimum, Real maximum, Real scale, Integer& name_length);
    // Refills the viewer array with graph n's field and refreshes its viewer.
    // (`minimum` is no longer used: inactive cells are not filled with it.)
    void UPDATE_GRAPH(const ModelState& s, Integer n, const View2<Real>& values, const Text<43>& label,
                      Real minimum, Real scale, Integer name_length);
    // The active cells of every waterbody, times `scale`; `fill` elsewhere.
    void FILL_GRAPH_ARRAY(const ModelState& s, const View2<Real>& values, Real fill, Real scale);

    // What the graphs put in the cells that are not active: not a number,
    // which the image draws in a neutral colour outside the colour scale, so
    // that no inactive cell reads as the scale's minimum.
    static constexpr Real INACTIVE_CELL = std::numeric_limits<Real>::quiet_NaN();

    // Starts, or refreshes, every graph whose switch is on.
    void start_graph_set(ModelState& s);
    void refresh_graph_set(ModelState& s);

    Array1<Integer> GRAPH_HANDLE;  // viewer handle per graph
    Array2<Real> GRAPH_ARRAY;      // (layer, segment), the field of the graph filled last

private:
    ArrayViewerLibrary& viewers_;
};

}  // namespace hs
