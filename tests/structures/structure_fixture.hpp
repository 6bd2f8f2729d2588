// A small state for the structure tests: one waterbody of two level branches
// (segments 2-3 and 6-7), six layers of 1 m whose tops stand at 10, 9, .. 5 m,
// surface layer 2, bottom layer 5 (bottom at 5 m), one gate, one spillway and
// one pipe and one pump, each from segment 3 to segment 6, and one generic
// constituent.
#pragma once

#include <filesystem>
#include <string>

#include "state/model_state.hpp"

namespace hs::test {

inline void build_structure_state(ModelState& s, int npipes = 1) {
    Dimensions& d = s.dims;
    d.NWATERBODIES = 1;
    d.NBRANCHES = 2;
    d.NSEGMENTS = 8;
    d.NLAYERS = 6;
    d.NGATES = 1;
    d.NSPILLWAYS = 1;
    d.NPIPES = npipes;
    d.NPUMPS = 1;
    d.NGENERIC_CONSTITUENTS = 1;
    d.NOUTLETS_MAX = 2;
    LAYOUT_CONSTITUENT_SLOTS(d);
    ALLOCATE_MODEL_STATE(s);
    s.rel.allocate_outlet_arrays(d);
    s.wbset.WATERBODY_FIRST_BRANCH(1) = 1;
    s.wbset.WATERBODY_LAST_BRANCH(1) = 2;
    s.wb.KTWB(1) = 2;
    const int first[] = {2, 6}, last[] = {3, 7};
    for (int jb = 1; jb <= 2; ++jb) {
        s.branch.BRANCH_UPSTREAM_SEGMENT(jb) = first[jb - 1];
        s.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = last[jb - 1];
        s.branch.CUS(jb) = first[jb - 1];
        s.branch.BRANCH_SLOPE_COSINE(jb) = 1.0;
        s.branch.BRANCH_SLOPE_SINE(jb) = 0.0;
    }
    for (int i = 1; i <= d.NSEGMENTS; ++i) {
        s.seg.SEGMENT_LENGTH(i) = 1000.0;
        s.seg.BOTTOM_LAYER(i) = 5;
        s.seg.Z(i) = 0.5;
        for (int k = 1; k <= d.NLAYERS; ++k) {
            s.cell.LAYER_TOP_ELEVATION(k, i) = 10.0 - (k - 1);
            s.cell.CELL_WIDTH(k, i) = k <= 5 && k >= 2 ? 20.0 : 0.0;
        }
    }
    for (int jw = 1; jw <= 1; ++jw)
        for (int k = 1; k <= d.NLAYERS; ++k) s.wb.LAYER_THICKNESS(k, jw) = 1.0;
    auto ends = [](auto& us, auto& ds, auto& ub, auto& db, auto& uw, auto& dw, int n) {
        for (int j = 1; j <= n; ++j) {
            us(j) = 3;
            ds(j) = 6;
            ub(j) = 1;
            db(j) = 2;
            uw(j) = 1;
            dw(j) = 1;
        }
    };
    StructureArrays& st = s.struc;
    ends(st.GATE_UPSTREAM_SEGMENT, st.GATE_DOWNSTREAM_SEGMENT, st.GATE_UPSTREAM_BRANCH, st.GATE_DOWNSTREAM_BRANCH,
         st.GATE_UPSTREAM_WATERBODY, st.GATE_DOWNSTREAM_WATERBODY, d.NGATES);
    ends(st.SPILLWAY_UPSTREAM_SEGMENT, st.SPILLWAY_DOWNSTREAM_SEGMENT, st.SPILLWAY_UPSTREAM_BRANCH,
         st.SPILLWAY_DOWNSTREAM_BRANCH, st.SPILLWAY_UPSTREAM_WATERBODY, st.SPILLWAY_DOWNSTREAM_WATERBODY,
         d.NSPILLWAYS);
    ends(st.PUMP_UPSTREAM_SEGMENT, st.PUMP_DOWNSTREAM_SEGMENT, st.PUMP_UPSTREAM_BRANCH, st.PUMP_DOWNSTREAM_BRANCH,
         st.PUMP_UPSTREAM_WATERBODY, st.PUMP_DOWNSTREAM_WATERBODY, d.NPUMPS);
    for (int j = 1; j <= d.NPUMPS; ++j) st.PUMP_LATERAL(j) = true;
    ends(st.PIPE_UPSTREAM_SEGMENT, st.PIPE_DOWNSTREAM_SEGMENT, st.PIPE_UPSTREAM_BRANCH, st.PIPE_DOWNSTREAM_BRANCH,
         st.PIPE_UPSTREAM_WATERBODY, st.PIPE_DOWNSTREAM_WATERBODY, d.NPIPES);
    for (int j = 1; j <= d.NGATES; ++j) st.GATE_LATERAL(j) = true;
    for (int j = 1; j <= d.NSPILLWAYS; ++j) st.SPILLWAY_LATERAL(j) = true;
    for (int j = 1; j <= d.NPIPES; ++j) {
        st.PIPE_LATERAL(j) = true;
        st.PIPE_DIAMETER(j) = 1.0;
        st.PIPE_LENGTH(j) = 30.0;
        st.PIPE_FRICTION(j) = 0.015;
        st.PIPE_MINOR_LOSS(j) = 0.5;
        st.PIPE_UPSTREAM_INVERT(j) = 6.0;
        st.PIPE_DOWNSTREAM_INVERT(j) = 5.8;
    }
    s.run.DLT = 60.0;
}

// The water surface of segment i set to elevation el (surface layer top 9 m).
inline void set_level(ModelState& s, int i, double el) { s.seg.Z(i) = 9.0 - el; }

// A fresh scratch directory for one test.
inline std::filesystem::path scratch_dir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hs_structures_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace hs::test
