// The whole model: the shared state plus the routines that keep work arrays
// of their own, and the case directory that every file name is relative to.
#pragma once

#include <filesystem>
#include <string>

#include "boundary/boundary_data.hpp"
#include "core/case_files.hpp"
#include "display/run_display.hpp"
#include "hydrodynamics/hydrodynamics.hpp"
#include "kinetics/kinetics.hpp"
#include "state/model_state.hpp"
#include "output/output_files.hpp"
#include "setup/run_files.hpp"
#include "structures/structure_flows.hpp"
#include "structures/waterbody_links.hpp"
#include "transport/transport.hpp"

namespace hs {

struct Model {
    std::filesystem::path case_dir = ".";
    ModelState state;

    // Routines with work arrays of their own, allocated once by their
    // start-up entries right after the state.
    Transport transport;
    Kinetics kinetics;
    BoundaryData boundary;
    WaterbodyLinks links;
    PipeFlows pipes;
    Hydrodynamics hydro;

    // hs.wrn and hs.err, open from set-up to the end of the run.
    RunFiles run_files;

    // The output files, open from set-up to the end of the run.
    OutputFiles outputs;

    // The run windows and graphs; the graph images go to the case directory.
    RunDisplay display;

    // Ends the run right after set-up, without a time step: for checks of
    // the input and of set-up alone.
    bool set_up_only = false;

    explicit Model(std::filesystem::path dir = ".") : case_dir(dir), boundary(dir), pipes(dir), display(dir) {}

    // Path of a case file, and the name used for it in messages.
    std::filesystem::path case_file(const std::string& name) const { return case_dir / name; }
    std::string display_name(const std::string& name) const {
        return case_display_name(case_dir, name);
    }
};

}  // namespace hs
