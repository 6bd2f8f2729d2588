// Flows of the hydraulic structures between two water levels: pipes (with the
// unsteady culvert solution inside them), spillways and gates.
//
// Every structure's flow is positive from its upstream segment to its
// downstream segment.  A structure without a downstream segment is a free
// outfall: its flow depends on the upstream level alone and is never negative.
#pragma once

#include <filesystem>

#include "state/model_state.hpp"
#include "structures/culvert_solver.hpp"

namespace hs {

// Pipes and the culvert solver that runs inside them.  The per-pipe solution
// states live in the model state, the flags and largest velocities here; the
// step saves both before an attempt and puts them back when the attempt is
// rejected, so that a repeated attempt starts exactly like the first.
class PipeFlows {
public:
    static constexpr Real PIPE_COURANT_FACTOR = 0.8;
    static constexpr Real PIPE_TIME_TOLERANCE = 0.0001;  // s

    explicit PipeFlows(std::filesystem::path case_dir = ".") : case_dir_(std::move(case_dir)) {}

    // Start-up, once each, right after the state is allocated.
    void OPEN_CHANNEL_INITIALIZE(ModelState& s);
    void PIPE_FLOW_INITIALIZE(ModelState& s);

    // This attempt's PIPE_DISCHARGE of every pipe.
    void PIPE_FLOW(ModelState& s, Integer nit, Real jday);

    // The whole pipe state at the start of an attempt, and its return when
    // the attempt is rejected.
    void SAVE_PIPE_STATE(ModelState& s);
    void RESTORE_PIPE_STATE(ModelState& s);

    PipeFlags flags;
    CurrentPipe current;
    CulvertSolver culvert;

    // Sub-steps taken by the latest PIPE_FLOW, per pipe (for the record).
    Array1<Integer> substeps_taken;

private:
    std::filesystem::path case_dir_;
    Array1<Logical> first_call_saved_, restart_saved_;
    Array1<Real> max_velocity_saved_;
};

// Length of the next velocity-limited pipe sub-step (s): 0.8 node spacing
// over the largest velocity, cut to the time left, and halved when it would
// leave a sliver (more than half the time left); the whole time left when the
// pipe stands still.
Real pipe_substep(Real remaining, Real spacing, Real max_velocity);

// Water level at a structure end, m: the water surface at the centre of the
// segment, moved to the segment's downstream face (in-line intake) or its
// upstream face (the first segment of a branch, at the receiving end).
Real structure_upstream_level(const ModelState& s, Integer segment, Integer branch, Integer waterbody,
                              bool lateral);
Real structure_downstream_level(const ModelState& s, Integer segment, Integer branch, Integer waterbody);

// The flow laws of one gate or spillway between an upstream level u and a
// downstream level d (m), both mirrored for reverse flow: the higher level
// drives the flow and the lower one submerges it.  has_downstream false makes
// the structure a free outfall (d is not used).
struct WeirLaw {
    Real crest = 0.0;                 // m, sill or crest elevation
    Real free_coefficient = 0.0, free_exponent = 1.5;
    Real submerged_coefficient = 0.0, submerged_exponent = 0.5;
};
struct GateLaw {
    Real sill = 0.0;                  // m
    Real opening = 0.0;               // m, clamped at 0
    Real free_coefficient = 0.0, free_head_exponent = 0.5, free_opening_exponent = 1.0;
    Real submerged_coefficient = 0.0, submerged_head_exponent = 0.5, submerged_opening_exponent = 1.0;
    Real weir_free_coefficient = 0.0, weir_free_exponent = 1.5;
    Real weir_submerged_coefficient = 0.0, weir_submerged_exponent = 0.5;
};
// E is the higher of the tops of the two bottom layers; v the velocity at the
// upstream segment's surface face (its velocity head raises the driving level).
Real spillway_law_flow(const WeirLaw& law, Real u, Real d, bool has_downstream, Real bottom_top, Real v);
Real gate_law_flow(const GateLaw& law, Real u, Real d, bool has_downstream, Real bottom_top, Real v);

// SPILLWAY_DISCHARGE of every spillway, GATE_DISCHARGE of every gate.
void SPILLWAY_FLOW(ModelState& s);
void GATE_FLOW(ModelState& s);

}  // namespace hs
