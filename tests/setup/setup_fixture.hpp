// Small hand-built cases for the set-up tests: the counts, the branch and
// waterbody layout and the bathymetry that the control file and the
// bathymetry files would give, in a freshly allocated state.
#pragma once

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "state/model_state.hpp"
#include "setup/setup.hpp"

namespace hs::setup_testing {

struct BranchSpec {
    int first;            // first computational segment
    int last;             // last computational segment
    int uhs = 0;          // upstream head code
    int dhs = 0;          // downstream head code
    Real slope = 0.0;
    int minimum_layers = 1;
};

struct WaterbodySpec {
    int first_branch;
    int last_branch;
    Real bottom_elevation = 100.0;  // m, grid bottom at the bottom-elevation branch
    int bottom_branch = 0;          // 0: the last branch
    Real layer_thickness = 1.0;     // m, every layer
};

struct CaseSpec {
    int nlayers = 8;
    int nsegments = 8;
    std::vector<BranchSpec> branches{{2, 7}};
    std::vector<WaterbodySpec> waterbodies{{1, 1}};
    Real segment_length = 1000.0;  // m, every segment
    Real elws = 105.5;             // m, every segment ...
    std::function<Real(int i)> elws_at;  // ... unless given per segment
    // Width of layer k of segment i (default 10 m in layers 2 .. NLAYERS - 1,
    // 0 in layer 1 and the bottom layer NLAYERS).
    std::function<Real(int k, int i)> width;
    int nlist = 3;  // NLIST_ENTRIES_MAX
};

struct SetupCase {
    std::unique_ptr<ModelState> state = std::make_unique<ModelState>();
    ModelState& s() { return *state; }

    explicit SetupCase(const CaseSpec& c, void (*dims)(Dimensions&) = nullptr) {
        ModelState& st = *state;
        st.dims.NWATERBODIES = static_cast<int>(c.waterbodies.size());
        st.dims.NBRANCHES = static_cast<int>(c.branches.size());
        st.dims.NSEGMENTS = c.nsegments;
        st.dims.NLAYERS = c.nlayers;
        st.dims.NLIST_ENTRIES_MAX = c.nlist;
        if (dims) dims(st.dims);
        LAYOUT_CONSTITUENT_SLOTS(st.dims);
        ALLOCATE_MODEL_STATE(st);

        for (int jb = 1; jb <= st.dims.NBRANCHES; ++jb) {
            const BranchSpec& b = c.branches[jb - 1];
            st.branch.BRANCH_UPSTREAM_SEGMENT(jb) = b.first;
            st.branch.BRANCH_DOWNSTREAM_SEGMENT(jb) = b.last;
            st.branch.UPSTREAM_HEAD_SEGMENT(jb) = b.uhs;
            st.branch.DOWNSTREAM_HEAD_SEGMENT(jb) = b.dhs;
            st.branch.BRANCH_SLOPE(jb) = b.slope;
            st.branch.BRANCH_MINIMUM_LAYERS(jb) = b.minimum_layers;
        }
        for (int jw = 1; jw <= st.dims.NWATERBODIES; ++jw) {
            const WaterbodySpec& w = c.waterbodies[jw - 1];
            st.wbset.WATERBODY_FIRST_BRANCH(jw) = w.first_branch;
            st.wbset.WATERBODY_LAST_BRANCH(jw) = w.last_branch;
            st.wbset.BOTTOM_ELEVATION(jw) = w.bottom_elevation;
            st.wbset.BOTTOM_ELEVATION_BRANCH(jw) = w.bottom_branch ? w.bottom_branch : w.last_branch;
            for (int k = 1; k <= c.nlayers; ++k) st.wb.LAYER_THICKNESS(k, jw) = w.layer_thickness;
            st.wbset.SEDIMENT_FACTOR(jw) = 1.0;
            st.files.BATHYMETRY_FILE(jw) = Text<72>("bth_wb" + std::to_string(jw) + ".npt");
        }
        for (int i = 1; i <= c.nsegments; ++i) {
            st.seg.SEGMENT_LENGTH(i) = c.segment_length;
            st.seg.ELWS(i) = c.elws_at ? c.elws_at(i) : c.elws;
            for (int k = 1; k <= c.nlayers; ++k)
                st.cell.CELL_WIDTH(k, i) = c.width ? c.width(k, i) : (k >= 2 && k < c.nlayers ? 10.0 : 0.0);
        }
        st.run.START_JDAY = 100.0;
        st.run.END_JDAY = 110.0;
        st.run.NDLT_DATES = 1;
        st.files.DLT_MAXIMUM(1) = 60.0;
        st.files.DLT_FRACTION(1) = 0.9;
    }

    // The set-up stretches that the geometry builds on.
    void flags_and_classes() {
        RESET_STATE_AND_SET_FLAGS(s());
        SET_BRANCH_BOUNDARY_CLASSES(s());
        CONVERT_DAILY_RATES(s());
    }

    // Everything up to and with the grid geometry.
    void geometry() {
        flags_and_classes();
        DERIVE_GRID_GEOMETRY(s());
    }
};

// A fresh directory below the system's temporary directory, removed with the
// object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        static std::atomic<int> counter{0};
        path = std::filesystem::temp_directory_path() /
               ("hs_setup_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name, std::ios::binary) << text;
    }
};

}  // namespace hs::setup_testing
