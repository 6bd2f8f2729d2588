// Small hand-built grids for the transport tests: one waterbody, one or more
// branches, each branch with a boundary segment before and after it, layer 1
// above the surface layer 2 and a zero-width layer NLAYERS at the bottom.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "state/model_state.hpp"
#include "transport/transport.hpp"

namespace hs::testing {

struct BranchLayout {
    int first;  // first computational segment
    int last;   // last computational segment
};

struct GridLayout {
    int nlayers = 8;
    int nsegments = 8;
    std::vector<BranchLayout> branches{{2, 7}};
    // Waterbodies as runs of consecutive branches: the last branch of each
    // (default: one waterbody holding every branch).
    std::vector<int> waterbody_last_branch;
    std::vector<Real> segment_length;                // per segment (default 100 m)
    std::vector<std::vector<Real>> layer_thickness;  // per waterbody and layer (default 1 m)
    std::vector<int> bottom_layer;      // per segment (default NLAYERS - 1)
    Real width = 10.0;                  // m, every cell
    Real dlt = 10.0;                    // s
};

// Builds a state from the layout: geometry, surface cells with the nominal
// thickness of layer 2, and a Transport with its coefficients computed.
struct TransportCase {
    std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
    Transport transport;

    explicit TransportCase(const GridLayout& g) {
        ModelState& s = *state;
        const int nw = g.waterbody_last_branch.empty() ? 1 : static_cast<int>(g.waterbody_last_branch.size());
        s.dims.NWATERBODIES = nw;
        s.dims.NBRANCHES = static_cast<int>(g.branches.size());
        s.dims.NSEGMENTS = g.nsegments;
        s.dims.NLAYERS = g.nlayers;
        LAYOUT_CONSTITUENT_SLOTS(s.dims);
        ALLOCATE_MODEL_STATE(s);
        transport.TRANSPORT(s);

        const int nl = g.nlayers, ns = g.nsegments;
        for (int jw = 1; jw <= nw; ++jw) {
            for (int k = 1; k <= nl; ++k)
                s.wb.LAYER_THICKNESS(k, jw) =
                    g.layer_thickness.size() < static_cast<size_t>(jw) ? 1.0 : g.layer_thickness[jw - 1][k - 1];
            for (int k = 1; k < nl; ++k)
                s.wb.LAYER_CENTRE_DISTANCE(k, jw) =
                    (s.wb.LAYER_THICKNESS(k, jw) + s.wb.LAYER_THICKNESS(k + 1, jw)) / 2;
            s.wbset.WATERBODY_FIRST_BRANCH(jw) = jw == 1 ? 1 : g.waterbody_last_branch[jw - 2] + 1;
            s.wbset.WATERBODY_LAST_BRANCH(jw) = nw == 1 ? s.dims.NBRANCHES : g.waterbody_last_branch[jw - 1];
            s.wbset.VERTICAL_IMPLICIT_WEIGHT(jw) = 0.5;
            s.wb.KTWB(jw) = 2;
        }
        for (int i = 1; i <= ns; ++i) {
            s.seg.SEGMENT_LENGTH(i) = g.segment_length.empty() ? 100.0 : g.segment_length[i - 1];
            s.seg.BOTTOM_LAYER(i) = g.bottom_layer.empty() ? nl - 1 : g.bottom_layer[i - 1];
        }
        for (int i = 1; i < ns; ++i)
            s.seg.SEGMENT_CENTRE_DISTANCE(i) = (s.seg.SEGMENT_LENGTH(i) + s.seg.SEGMENT_LENGTH(i + 1)) / 2;
        s.seg.SEGMENT_CENTRE_DISTANCE(ns) = s.seg.SEGMENT_LENGTH(ns);

        for (int jb = 1; jb <= s.dims.NBRANCHES; ++jb) {
            s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = g.branches[jb - 1].first;
            s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = g.branches[jb - 1].last;
            s.branch.CUS(jb) = g.branches[jb - 1].first;
        }
        s.run.DLT = g.dlt;
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) s.cell.CELL_WIDTH(k, i) = k < nl ? g.width : 0.0;
        segment_waterbody.assign(ns + 1, 1);
        for (int jw = 1; jw <= nw; ++jw)
            for (int jb = s.wbset.WATERBODY_FIRST_BRANCH(jw); jb <= s.wbset.WATERBODY_LAST_BRANCH(jw); ++jb)
                for (int i = g.branches[jb - 1].first - 1; i <= g.branches[jb - 1].last + 1; ++i)
                    if (i >= 1 && i <= ns) segment_waterbody[i] = jw;
        derive_geometry();
    }

    std::vector<int> segment_waterbody;  // by segment, boundary segments included

    ModelState& s() { return *state; }

    // Areas and face widths from CELL_WIDTH, LAYER_THICKNESS and the surface
    // thickness (nominal unless set_surface_thickness changed it).
    void derive_geometry() {
        ModelState& st = *state;
        const int nl = st.dims.NLAYERS, ns = st.dims.NSEGMENTS;
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k)
                st.cell.CELL_AREA(k, i) = st.cell.CELL_WIDTH(k, i) * st.wb.LAYER_THICKNESS(k, segment_waterbody[i]);
        for (int i = 1; i <= ns; ++i)
            for (int k = 1; k <= nl; ++k) {
                st.cell.BHR(k, i) = i < ns ? (st.cell.CELL_AREA(k, i) + st.cell.CELL_AREA(k, i + 1)) / 2 : 0.0;
                st.cell.CELL_WIDTH_BOTTOM_FACE(k, i) =
                    k < nl ? (st.cell.CELL_WIDTH(k, i) + st.cell.CELL_WIDTH(k + 1, i)) / 2 : 0.0;
            }
        for (int i = 1; i <= ns; ++i) {
            const int jw = segment_waterbody[i], kt = st.wb.KTWB(jw);
            if (st.seg.SURFACE_LAYER_THICKNESS(i) == 0.0) st.seg.SURFACE_LAYER_THICKNESS(i) = st.wb.LAYER_THICKNESS(kt, jw);
            const Real hs = st.seg.SURFACE_LAYER_THICKNESS(i);
            st.seg.SURFACE_CELL_AREA(i) = st.cell.CELL_WIDTH(kt, i) * hs;
            st.seg.SURFACE_CELL_AREA_OLD(i) = st.seg.SURFACE_CELL_AREA(i);
            st.seg.SURFACE_LAYER_CENTRE_DISTANCE(i) = (hs + st.wb.LAYER_THICKNESS(kt + 1, jw)) / 2;
            st.seg.SINGLE_LAYER_SEGMENT(i) = st.seg.BOTTOM_LAYER(i) == kt;
        }
        for (int i = 1; i <= ns; ++i)
            st.seg.BHRKT1(i) = i < ns ? (st.seg.SURFACE_CELL_AREA(i) + st.seg.SURFACE_CELL_AREA(i + 1)) / 2 : 0.0;
    }

    // Sets the scheme flags and computes the grid coefficients.
    void set_scheme(bool upwind, bool ultimate) {
        for (int jw = 1; jw <= state->dims.NWATERBODIES; ++jw) {
            state->wb.UPWIND_TRANSPORT(jw) = upwind;
            state->wb.ULTIMATE_TRANSPORT(jw) = ultimate;
        }
        transport.INTERPOLATION_COEFFICIENTS(*state);
    }

    // One temperature pass over every branch, in the order step completion
    // makes it.
    void temperature_pass() {
        ModelState& st = *state;
        RunScalars& run = st.run;
        for (run.IWATERBODY = 1; run.IWATERBODY <= st.dims.NWATERBODIES; ++run.IWATERBODY) {
            const int jw = run.IWATERBODY;
            run.KT = st.wb.KTWB(jw);
            for (run.IBRANCH = st.wbset.WATERBODY_FIRST_BRANCH(jw);
                 run.IBRANCH <= st.wbset.WATERBODY_LAST_BRANCH(jw); ++run.IBRANCH) {
                run.IUPSTREAM_SEGMENT = st.branch.CUS(run.IBRANCH);
                run.IDOWNSTREAM_SEGMENT = st.branch.BRANCH_DOWNSTREAM_SEGMENT(run.IBRANCH);
                transport.bind_temperature_old(st);
                transport.HORIZONTAL_FLUXES(st);
                transport.VERTICAL_FLUXES(st);
                transport.bind_temperature_new(st);
                transport.EXPLICIT_UPDATE(st);
                transport.VERTICAL_IMPLICIT_COEFFICIENTS(st);
                transport.TRIDIAGONAL_SOLUTION(st);
            }
        }
    }

    // End-of-step copy: the new level becomes the old one.
    void advance() {
        ModelState& st = *state;
        for (int i = 1; i <= st.dims.NSEGMENTS; ++i)
            for (int k = 1; k <= st.dims.NLAYERS; ++k) st.cell.TEMPERATURE(k, i) = st.cell.T2(k, i);
    }

    // Heat content of the active cells of every branch (deg C m^3), with the
    // new-level surface area when `new_level`, else the start-of-step one;
    // of the absolute values when `absolute`.
    Real content(const ArrayBase<Real, 2>& field, bool new_level, bool absolute = false) const {
        const auto value = [absolute](Real v) { return absolute ? std::abs(v) : v; };
        const ModelState& st = *state;
        Real sum = 0.0;
        for (int jb = 1; jb <= st.dims.NBRANCHES; ++jb)
            for (int i = st.branch.CUS(jb); i <= st.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
                const int kt = st.wb.KTWB(segment_waterbody[i]);
                const Real l = st.seg.SEGMENT_LENGTH(i);
                sum += value(field(kt, i)) * (new_level ? st.seg.SURFACE_CELL_AREA(i) : st.seg.SURFACE_CELL_AREA_OLD(i)) * l;
                for (int k = kt + 1; k <= st.seg.BOTTOM_LAYER(i); ++k) sum += value(field(k, i)) * st.cell.CELL_AREA(k, i) * l;
            }
        return sum;
    }
};

inline constexpr Real kNaN = std::numeric_limits<Real>::quiet_NaN();

}  // namespace hs::testing
