// Test support: small whole-run cases on the grid of the bundled reservoir
// (one branch of 24 computational segments of 1200 m, layers of 1.5 m), with
// a bathymetry, weather and flows of the test's own choosing, run in-process
// through the driver.
#pragma once

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "driver/hydrostrat.hpp"
#include "driver/model.hpp"
#include "../control/control_file_writer.hpp"

namespace hs::testing {

struct BasinCase {
    double end_day = 3.0;             // the run starts on day 1
    double dlt_max = 3600.0;          // s
    double dlt_floor = 1.0;           // s
    double surface = 140.0;           // m, initial water level
    // Initial water level of segment i (1..26) where it varies along the
    // branch; `surface` everywhere when empty.
    std::function<double(int)> surface_of_segment;
    double width = 200.0;             // m, every active cell
    // Width of the cells of segment i (2..25) where it varies along the
    // branch; `width` everywhere when empty.
    std::function<double(int)> width_of_segment;
    // Width of cell (layer k, segment i) where it varies with depth too;
    // overrides the two above.
    std::function<double(int, int)> width_of_cell;
    // Bottom layer of each computational segment 2..25 (layer 11 ends at
    // 130 m: a 10 m deep basin under the 140 m surface).
    std::function<int(int)> bottom_layer = [](int) { return 11; };
    // The layer grid: layers of equal thickness above the grid bottom (the
    // top of the last layer at the downstream end).
    int nlayers = 32;
    double layer_thickness = 1.5;     // m
    // Thickness of layer k where the layers differ; `layer_thickness`
    // everywhere when empty.
    std::function<double(int)> thickness_of_layer;
    double bottom_elevation = 100.0;  // m
    std::string slope = "0.000";      // branch slope field
    double manning = 0.035;
    double orientation = 0.0;         // rad, every segment
    double wind = 0.0, phi = 0.0;     // m/s at 10 m, rad
    double inflow = 0.0, outflow = 0.0;  // m^3/s, constant
    // External heads at the branch ends, m (none where not finite), with
    // the temperature of the water as their profile.
    double upstream_head = std::numeric_limits<double>::quiet_NaN();
    double downstream_head = std::numeric_limits<double>::quiet_NaN();
    double outlet_elevation = 132.0;  // m
    bool inflow_density_placement = true;  // off: the inflow spreads over the column by area
    double temperature = 4.0;         // deg C, initial and inflow
    // deg C, the air's temperature and dew point; the water's temperature
    // (and 2 deg C below it) when NaN.
    double air_temperature = std::numeric_limits<double>::quiet_NaN();
    double dew_point = std::numeric_limits<double>::quiet_NaN();
    bool ice = false;                 // ice cover computed
    bool heat_exchange = false;
    bool constituents = true;
    bool implicit_viscosity = true;   // vertical viscosity solved implicitly
    // Keyword of the vertical eddy-viscosity formula (8 characters); the
    // bundled reservoir's when empty.
    std::string eddy_formula;
    // Segments of the grid, the two boundary segments included: the branch
    // runs from segment 2 to segment `segments` - 1.  With fewer than the
    // bundled 26, every output names segment 2 (the withdrawal output the
    // last computational segment).
    int segments = 26;
    // Temperature of the inflow where it differs from the initial water.
    double inflow_temperature = std::numeric_limits<double>::quiet_NaN();  // deg C
    // A second branch of the same waterbody, starting at segment
    // `second_branch` (none when 0): branch 1 then runs from segment 2 to
    // second_branch - 3 and branch 2 from second_branch to 25, with the two
    // segments between them the boundary segments of both (no water of their
    // own).  Branch 1's downstream end is an internal head joined to segment
    // `junction_segment` of branch 2 (a closed end when 0), and branch 2's
    // upstream end one joined to `upstream_junction_segment` of branch 1 (a
    // closed end when 0).  The inflow enters the upstream end of branch 1,
    // the outlet draws from the downstream end of branch 2.  External heads
    // are for a single branch.
    int second_branch = 0;
    int junction_segment = 0;
    int upstream_junction_segment = 0;
};

// Writes the case into `dir`: the bundled reservoir's files with the control
// file, bathymetry and boundary files rewritten.
void write_basin_case(const BasinCase& c, const std::filesystem::path& dir);

// A case directory with the model that runs it.
struct BasinRun {
    ScratchDirectory dir;
    std::unique_ptr<Model> model;
    explicit BasinRun(const BasinCase& c, const std::string& name);
    ModelState& state() { return model->state; }
    void run() { HYDROSTRAT(*model); }
    // Start-up and set-up only; the test then steps the model itself.
    void set_up();
};

// One step of the time loop, as the driver takes it; returns the number of
// rejected attempts.
int take_step(Model& model);

}  // namespace hs::testing
