// Unsteady flow inside one pipe (culvert) over one sub-step.
//
// The pipe is a one-dimensional channel of circular section on a staggered
// grid of seven nodes: velocities at the odd nodes 1, 3, 5, 7 (the faces,
// both pipe ends included), depths at the even nodes 2, 4, 6.  Continuity
// and momentum are weighted 0.55 at the new level, linearised about
// velocities extrapolated in time, and solved once per sub-step as a banded
// system of seven equations.  A full pipe acts as pressurised flow through
// the narrow slot width of the full section.
#pragma once

#include <filesystem>
#include <fstream>

#include "core/array.hpp"
#include "state/model_state.hpp"

namespace hs {

// The parameters of the pipe being computed, set by the pipe flows before a
// solve or a critical-depth search.
struct CurrentPipe {
    Real CURRENT_PIPE_DIAMETER = 0.0;          // m
    Real CURRENT_PIPE_LENGTH = 0.0;            // m
    Real CURRENT_PIPE_FRICTION = 0.0;          // Manning coefficient
    Real CURRENT_PIPE_MINOR_LOSS = 0.0;        // minor-loss coefficient
    Real CURRENT_PIPE_UPSTREAM_INVERT = 0.0;   // m
    Real CURRENT_PIPE_DOWNSTREAM_INVERT = 0.0; // m
};

// Per-pipe flags and largest velocity that the solver and the pipe flows share.
struct PipeFlags {
    Array1<Logical> PIPE_FIRST_CALL;  // the pipe's solution has never been started
    Array1<Logical> PIPE_RESTART;     // the next solve restarts the depths from the start profile
    Array1<Real> PIPE_MAX_VELOCITY;   // m/s, largest node velocity of the latest solve
};

class CulvertSolver {
public:
    static constexpr int NPIPE_NODES = 7;
    static constexpr int NPIPE_WORK_VALUES = 19;
    static constexpr Real IMPLICIT_WEIGHT = 0.55;
    static constexpr Real EXPLICIT_WEIGHT = 1.0 - 0.55;
    static constexpr Real FRICTION_EXPONENT = 4.0 / 3.0;

    // Start-up: the work arrays, and the warning file of this run is not
    // there yet (a culvert.wrn of an earlier run is removed, so that one
    // found after the run is always this run's).
    void OPEN_CHANNEL_INITIALIZE(const std::filesystem::path& case_dir);

    // One sub-step dt (s) of pipe jp between the water levels el1 at its
    // upstream end and el2 at its downstream end (m).  q receives the mean
    // flow of the four velocity nodes (m^3/s, positive downstream).
    void OPEN_CHANNEL(ModelState& s, PipeFlags& flags, const CurrentPipe& pipe, Real el1, Real el2, Real& q,
                      Integer jp, Real dt, Real jday);

    // Work arrays (node 1..NPIPE_WORK_VALUES).
    Array1<Real> CULVERT_DEPTH, CULVERT_VELOCITY, CULVERT_VELOCITY_OLD, CULVERT_VELOCITY_PREDICTED;
    Array1<Real> CULVERT_AREA, CULVERT_TOP_WIDTH, CULVERT_HYDRAULIC_RADIUS, CULVERT_FACE_AREA;
    Array1<Real> CULVERT_NODE_FLOW, CULVERT_RIGHT_SIDE, CULVERT_PIVOT_SIGN;
    Array2<Real> CULVERT_MATRIX;
    Array1<Integer> CULVERT_PIVOT;
    Logical CULVERT_WARNING_OPEN_PENDING;

    const std::filesystem::path& warning_path() const { return warning_path_; }
    int warnings_written() const { return warnings_written_; }

private:
    void warn(Integer jp, Real jday);

    std::filesystem::path warning_path_ = "culvert.wrn";
    std::ofstream warning_;
    int warnings_written_ = 0;
};

}  // namespace hs
