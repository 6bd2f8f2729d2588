// A small case for the step-completion tests: the set-up fixture's grid in a
// whole Model, with hs.wrn and a snapshot file open in a per-test directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "../setup/setup_fixture.hpp"
#include "driver/model.hpp"

namespace hs::step_testing {

// Builds the grid in a temporary SetupCase, moves the finished state into a heap-held Model, then
// sets the run values, opens the output files and fills the water with one temperature. Tests
// change the state through s(), then check the output text with read() and the heat content of a
// branch with heat().
struct StepCase {
    // Declared before model, so it is destroyed after the model and its open files.
    setup_testing::TempDir dir;
    std::unique_ptr<Model> model;

    explicit StepCase(const setup_testing::CaseSpec& spec = {}, void (*dims)(Dimensions&) = nullptr,
                      void (*before_geometry)(ModelState&) = nullptr) {
        setup_testing::SetupCase c(spec, dims);
        // The hook's edits must be in place before geometry() works on the state.
        if (before_geometry) before_geometry(c.s());
        c.geometry();
        model = std::make_unique<Model>(dir.path);
        // Run values are set after this move, which would otherwise overwrite them; c.s() is spent
        // from here on.
        model->state = std::move(c.s());
        ModelState& st = model->state;
        st.run.VOLUMETRIC_HEAT_CAPACITY = 4.186e6;
        st.run.DLT = 60.0;
        st.run.JDAY = 100.0;
        model->run_files.warning_path = dir.path / "hs.wrn";
        model->run_files.warning.open(model->run_files.warning_path);
        model->outputs.snapshot.resize(static_cast<std::size_t>(st.dims.NWATERBODIES));
        for (Integer jw = 1; jw <= st.dims.NWATERBODIES; ++jw) {
            const std::string name = "snp" + std::to_string(jw) + ".opt";
            // Waterbodies count from 1 but the vector from 0: waterbody 1 uses element 0 and
            // snp1.opt.
            model->outputs.snapshot[static_cast<std::size_t>(jw - 1)].create(dir.path / name, name);
            st.out.SNAPSHOT_ON(jw) = true;
        }
        for (Integer k = 1; k <= st.dims.NLAYERS; ++k)
            for (Integer i = 1; i <= st.dims.NSEGMENTS; ++i) {
                st.cell.TEMPERATURE(k, i) = 10.0;
                st.cell.T2(k, i) = 10.0;
            }
    }
    ModelState& s() { return model->state; }

    std::string read(const std::string& name) {
        // Text still buffered in the open streams would be missing from the second handle below. A
        // file that cannot be opened reads as empty.
        model->run_files.warning.flush();
        for (auto& f : model->outputs.snapshot) f.stream().flush();
        std::ifstream in(dir.path / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Heat (deg C m^3) the grid holds over the active cells of branch jb.
    Real heat(Integer jb) {
        ModelState& st = model->state;
        const Integer jw = waterbody_of(jb);
        const Integer kt = st.wb.KTWB(jw);
        Real e = 0.0;
        for (Integer i = st.branch.CUS(jb); i <= st.branch.BRANCH_DOWNSTREAM_SEGMENT(jb); ++i) {
            // The surface layer has its own area array, so the loop below starts at kt + 1. A cell
            // at 10 deg C, 1000 m long and 5 m^2 in section adds 50000.
            e += st.cell.T2(kt, i) * st.seg.SEGMENT_LENGTH(i) * st.seg.SURFACE_CELL_AREA(i);
            for (Integer k = kt + 1; k <= st.seg.BOTTOM_LAYER(i); ++k)
                e += st.cell.T2(k, i) * st.seg.SEGMENT_LENGTH(i) * st.cell.CELL_AREA(k, i);
        }
        return e;
    }
    Integer waterbody_of(Integer jb) {
        ModelState& st = model->state;
        for (Integer jw = 1; jw <= st.dims.NWATERBODIES; ++jw)
            if (st.wbset.WATERBODY_FIRST_BRANCH(jw) <= jb && jb <= st.wbset.WATERBODY_LAST_BRANCH(jw)) return jw;
        // No waterbody holds jb; heat() needs a branch that has one, since it uses the result as a
        // 1-based index.
        return 0;
    }
};

}  // namespace hs::step_testing
