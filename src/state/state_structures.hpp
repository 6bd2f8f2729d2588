// Model state: gate, spillway, pipe and pump arrays.
//
// Every structure joins an upstream segment to a downstream segment (0 = no
// downstream segment); its flow is positive towards the downstream end.  The
// placement keyword of an end (" DENSITY" or " SPECIFY") applies when the flow
// delivers water there, the layer limits of an end when it draws water there.
// A position keyword "    DOWN" puts the structure in line at the segment's
// downstream face; any other text makes it lateral.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct StructureArrays {
    // Per gate (NGATES)
    Array1<Text<8>> GATE_POSITION;                         // "    DOWN" = in line, else lateral
    Array1<Text<8>> GATE_TYPE;                             // "     ZGT" = the gate file gives the sill and the opening is fixed, else it gives the opening
    Array1<Logical> GATE_LATERAL;                          // lateral gate: upstream level without the half-segment slope correction
    Array1<Real> GATE_WEIR_FREE_COEFFICIENT;               // free weir law coefficient, used when the opening is large against the head; 0 = no weir flow
    Array1<Real> GATE_WEIR_FREE_EXPONENT;                  // free weir law exponent
    Array1<Real> GATE_WEIR_SUBMERGED_COEFFICIENT;          // submerged weir law coefficient
    Array1<Real> GATE_WEIR_SUBMERGED_EXPONENT;             // submerged weir law exponent
    Array1<Real> GATE_OPENING;                             // gate opening from the gate file (fixed at 1 for "     ZGT"); 0 = closed
    Array1<Integer> GATE_UPSTREAM_SEGMENT;                 // upstream segment
    Array1<Integer> GATE_DOWNSTREAM_SEGMENT;               // downstream segment, 0 = none
    Array1<Real> GATE_SILL_ELEVATION;                      // m, sill elevation (from the gate file for "     ZGT")
    Array1<Real> GATE_FREE_COEFFICIENT;                    // free-flow gate law coefficient
    Array1<Real> GATE_FREE_HEAD_EXPONENT;                  // free-flow gate law head exponent
    Array1<Real> GATE_FREE_OPENING_EXPONENT;               // free-flow gate law opening exponent
    Array1<Real> GATE_SUBMERGED_COEFFICIENT;               // submerged gate law coefficient; 0 = no submergence test
    Array1<Real> GATE_SUBMERGED_HEAD_EXPONENT;             // submerged gate law head-difference exponent
    Array1<Real> GATE_SUBMERGED_OPENING_EXPONENT;          // submerged gate law opening exponent
    Array1<Text<8>> GATE_UPSTREAM_INFLOW_PLACEMENT;        // placement of reverse flow delivered upstream
    Array1<Real> GATE_UPSTREAM_INFLOW_TOP_ELEVATION;       // m, top of the receiving band upstream
    Array1<Real> GATE_UPSTREAM_INFLOW_BOTTOM_ELEVATION;    // m, bottom of the receiving band upstream
    Array1<Integer> GATE_UPSTREAM_TOP_LAYER_LIMIT;         // top layer limit of the draw upstream (flow >= 0)
    Array1<Integer> GATE_UPSTREAM_BOTTOM_LAYER_LIMIT;      // bottom layer limit of the draw upstream (flow >= 0)
    Array1<Text<8>> GATE_DOWNSTREAM_INFLOW_PLACEMENT;      // placement of forward flow delivered downstream
    Array1<Real> GATE_DOWNSTREAM_INFLOW_TOP_ELEVATION;     // m, top of the receiving band downstream
    Array1<Real> GATE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION;  // m, bottom of the receiving band downstream
    Array1<Integer> GATE_DOWNSTREAM_TOP_LAYER_LIMIT;       // top layer limit of the draw downstream (flow < 0)
    Array1<Integer> GATE_DOWNSTREAM_BOTTOM_LAYER_LIMIT;    // bottom layer limit of the draw downstream (flow < 0)
    Array1<Real> GATE_GAS_COEFFICIENT_1;                   // first coefficient of the dissolved-gas equation
    Array1<Real> GATE_GAS_COEFFICIENT_2;                   // second coefficient of the dissolved-gas equation
    Array1<Real> GATE_GAS_COEFFICIENT_3;                   // third coefficient of the dissolved-gas equation
    Array1<Text<8>> GATE_GAS_SWITCH;                       // "      ON" = dissolved gas of the release is computed
    Array1<Integer> GATE_GAS_EQUATION;                     // which dissolved-gas equation applies
    Array1<Integer> GATE_UPSTREAM_BRANCH;                  // branch holding the upstream segment
    Array1<Integer> GATE_DOWNSTREAM_BRANCH;                // branch holding the downstream segment
    Array1<Integer> GATE_UPSTREAM_WATERBODY;               // waterbody of the upstream branch
    Array1<Integer> GATE_DOWNSTREAM_WATERBODY;             // waterbody of the downstream branch
    Array1<Real> GATE_DISCHARGE;                           // m^3/s, computed flow; negative = reverse

    // Per spillway (NSPILLWAYS)
    Array1<Text<8>> SPILLWAY_POSITION;                         // "    DOWN" = in line, else lateral
    Array1<Logical> SPILLWAY_LATERAL;                          // lateral spillway: upstream level without the half-segment slope correction
    Array1<Text<8>> SPILLWAY_UPSTREAM_INFLOW_PLACEMENT;        // placement of reverse flow delivered upstream
    Array1<Real> SPILLWAY_UPSTREAM_INFLOW_TOP_ELEVATION;       // m, top of the receiving band upstream
    Array1<Real> SPILLWAY_UPSTREAM_INFLOW_BOTTOM_ELEVATION;    // m, bottom of the receiving band upstream
    Array1<Integer> SPILLWAY_UPSTREAM_TOP_LAYER_LIMIT;         // top layer limit of the draw upstream (flow >= 0)
    Array1<Integer> SPILLWAY_UPSTREAM_BOTTOM_LAYER_LIMIT;      // bottom layer limit of the draw upstream (flow >= 0)
    Array1<Text<8>> SPILLWAY_DOWNSTREAM_INFLOW_PLACEMENT;      // placement of forward flow delivered downstream
    Array1<Real> SPILLWAY_DOWNSTREAM_INFLOW_TOP_ELEVATION;     // m, top of the receiving band downstream
    Array1<Real> SPILLWAY_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION;  // m, bottom of the receiving band downstream
    Array1<Integer> SPILLWAY_DOWNSTREAM_TOP_LAYER_LIMIT;       // top layer limit of the draw downstream (flow < 0)
    Array1<Integer> SPILLWAY_DOWNSTREAM_BOTTOM_LAYER_LIMIT;    // bottom layer limit of the draw downstream (flow < 0)
    Array1<Integer> SPILLWAY_UPSTREAM_SEGMENT;                 // upstream segment
    Array1<Integer> SPILLWAY_DOWNSTREAM_SEGMENT;               // downstream segment, 0 = none
    Array1<Real> SPILLWAY_CREST_ELEVATION;                     // m, crest elevation
    Array1<Real> SPILLWAY_FREE_COEFFICIENT;                    // free-flow law coefficient
    Array1<Real> SPILLWAY_FREE_EXPONENT;                       // free-flow law exponent
    Array1<Real> SPILLWAY_SUBMERGED_COEFFICIENT;               // submerged-flow law coefficient; 0 = no submergence test
    Array1<Real> SPILLWAY_SUBMERGED_EXPONENT;                  // submerged-flow law exponent
    Array1<Real> SPILLWAY_GAS_COEFFICIENT_1;                   // first coefficient of the dissolved-gas equation
    Array1<Real> SPILLWAY_GAS_COEFFICIENT_2;                   // second coefficient of the dissolved-gas equation
    Array1<Real> SPILLWAY_GAS_COEFFICIENT_3;                   // third coefficient of the dissolved-gas equation
    Array1<Integer> SPILLWAY_GAS_EQUATION;                     // which dissolved-gas equation applies
    Array1<Text<8>> SPILLWAY_GAS_SWITCH;                       // "      ON" = dissolved gas of the release is computed
    Array1<Integer> SPILLWAY_UPSTREAM_BRANCH;                  // branch holding the upstream segment
    Array1<Integer> SPILLWAY_DOWNSTREAM_BRANCH;                // branch holding the downstream segment
    Array1<Integer> SPILLWAY_UPSTREAM_WATERBODY;               // waterbody of the upstream branch (gives the upstream level)
    Array1<Integer> SPILLWAY_DOWNSTREAM_WATERBODY;             // waterbody of the downstream branch
    Array1<Real> SPILLWAY_DISCHARGE;                           // m^3/s, computed flow; negative = reverse

    // Per pipe (NPIPES)
    Array1<Text<8>> PIPE_POSITION;                         // "    DOWN" = in line, else lateral
    Array1<Real> PIPE_DISCHARGE_PREVIOUS;                  // m^3/s, flow of the previous step, start of the critical-depth search
    Array1<Real> PIPE_SUBSTEP_PREVIOUS;                    // s, length of the previous sub-step (time extrapolation)
    Array1<Real> PIPE_SUBSTEP_PREVIOUS_SAVED;              // s, copy restored when the step is repeated
    Array1<Real> PIPE_DISCHARGE_PREVIOUS_SAVED;            // m^3/s, copy restored when the step is repeated
    Array1<Logical> PIPE_LATERAL;                          // lateral pipe: upstream level without the half-segment slope correction
    Array1<Integer> PIPE_UPSTREAM_SEGMENT;                 // upstream segment
    Array1<Integer> PIPE_DOWNSTREAM_SEGMENT;               // downstream segment, 0 = none
    Array1<Real> PIPE_UPSTREAM_INVERT;                     // m, invert elevation at the upstream end
    Array1<Real> PIPE_DOWNSTREAM_INVERT;                   // m, invert elevation at the downstream end
    Array1<Real> PIPE_DIAMETER;                            // m; 0 = no flow
    Array1<Real> PIPE_LENGTH;                              // m
    Array1<Real> PIPE_FRICTION;                            // Manning coefficient
    Array1<Real> PIPE_MINOR_LOSS;                          // minor-loss coefficient
    Array1<Text<8>> PIPE_UPSTREAM_INFLOW_PLACEMENT;        // placement of reverse flow delivered upstream
    Array1<Real> PIPE_UPSTREAM_INFLOW_TOP_ELEVATION;       // m, top of the receiving band upstream
    Array1<Real> PIPE_UPSTREAM_INFLOW_BOTTOM_ELEVATION;    // m, bottom of the receiving band upstream
    Array1<Integer> PIPE_UPSTREAM_TOP_LAYER_LIMIT;         // top layer limit of the draw upstream (flow >= 0)
    Array1<Integer> PIPE_UPSTREAM_BOTTOM_LAYER_LIMIT;      // bottom layer limit of the draw upstream (flow >= 0)
    Array1<Text<8>> PIPE_DOWNSTREAM_INFLOW_PLACEMENT;      // placement of forward flow delivered downstream
    Array1<Real> PIPE_DOWNSTREAM_INFLOW_TOP_ELEVATION;     // m, top of the receiving band downstream
    Array1<Real> PIPE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION;  // m, bottom of the receiving band downstream
    Array1<Integer> PIPE_DOWNSTREAM_TOP_LAYER_LIMIT;       // top layer limit of the draw downstream (flow < 0); also for a forward outlet release
    Array1<Integer> PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT;    // bottom layer limit of the draw downstream (flow < 0); also for a forward outlet release
    Array1<Integer> PIPE_UPSTREAM_BRANCH;                  // branch holding the upstream segment
    Array1<Integer> PIPE_DOWNSTREAM_BRANCH;                // branch holding the downstream segment
    Array1<Integer> PIPE_UPSTREAM_WATERBODY;               // waterbody of the upstream branch
    Array1<Integer> PIPE_DOWNSTREAM_WATERBODY;             // waterbody of the downstream branch
    Array1<Real> PIPE_DISCHARGE;                           // m^3/s, flow of the step averaged over the sub-steps; negative = towards upstream

    // Per pump (NPUMPS)
    Array1<Text<8>> PUMP_POSITION;              // "    DOWN" = intake in line at the downstream face, else lateral
    Array1<Logical> PUMP_LATERAL;               // lateral intake: level at the segment centre, no half-segment slope correction
    Array1<Integer> PUMP_UPSTREAM_SEGMENT;      // segment the pump draws from
    Array1<Integer> PUMP_DOWNSTREAM_SEGMENT;    // segment receiving the pumped flow, 0 = none
    Array1<Real> PUMP_ELEVATION;                // m, centreline elevation of the intake
    Array1<Real> PUMP_START_JDAY;               // Julian day from which the pump may run
    Array1<Real> PUMP_END_JDAY;                 // Julian day until which the pump may run
    Array1<Real> PUMP_ON_ELEVATION;             // m, water level at or above which the pump switches on
    Array1<Real> PUMP_OFF_ELEVATION;            // m, water level at or below which the pump stops
    Array1<Real> PUMP_DISCHARGE;                // m^3/s, prescribed flow; the pump runs only when > 0
    Array1<Text<8>> PUMP_INFLOW_PLACEMENT;      // placement at the destination: " DENSITY" or " SPECIFY"
    Array1<Real> PUMP_INFLOW_TOP_ELEVATION;     // m, top of the receiving band for " SPECIFY"
    Array1<Real> PUMP_INFLOW_BOTTOM_ELEVATION;  // m, bottom of the receiving band
    Array1<Integer> PUMP_TOP_LAYER_LIMIT;       // top layer limit of the withdrawal zone at the intake
    Array1<Integer> PUMP_BOTTOM_LAYER_LIMIT;    // bottom layer limit of the withdrawal zone at the intake
    Array1<Integer> PUMP_UPSTREAM_WATERBODY;    // waterbody of the upstream branch
    Array1<Integer> PUMP_DOWNSTREAM_WATERBODY;  // waterbody of the downstream branch
    Array1<Integer> PUMP_UPSTREAM_BRANCH;       // branch holding the upstream segment
    Array1<Integer> PUMP_DOWNSTREAM_BRANCH;     // branch holding the downstream segment

    // Unsteady pipe-flow solution (value 1..NPIPE_SAVED_VALUES, pipe); the
    // _SAVED copies are taken before the pipes of a step are computed and
    // restored when the step is repeated.
    Array2<Real> PIPE_SOLUTION_SAVED;                // copy of PIPE_SOLUTION
    Array2<Real> PIPE_NODE_VELOCITY_SAVED;           // m/s, copy of PIPE_NODE_VELOCITY
    Array2<Real> PIPE_SOLUTION;                      // solution values at the latest sub-step (depths, m, at the even positions)
    Array2<Real> PIPE_NODE_VELOCITY;                 // m/s, node velocities at the latest sub-step
    Array2<Real> PIPE_NODE_VELOCITY_PREVIOUS_SAVED;  // m/s, copy of PIPE_NODE_VELOCITY_PREVIOUS
    Array2<Real> PIPE_SOLUTION_PREVIOUS_SAVED;       // copy of PIPE_SOLUTION_PREVIOUS
    Array2<Real> PIPE_SOLUTION_PREVIOUS;             // solution values at the sub-step before (predictor extrapolation)
    Array2<Real> PIPE_NODE_VELOCITY_PREVIOUS;        // m/s, node velocities at the sub-step before

    // (withdrawal entry, structure): the entry carries the structure's
    // release with computed dissolved gas.
    Array2<Logical> SPILLWAY_GAS_RELEASE;  // NWITHDRAWAL_ENTRIES x NSPILLWAYS
    Array2<Logical> GATE_GAS_RELEASE;      // NWITHDRAWAL_ENTRIES x NGATES

    // Calls f(array) for every owned array (not the views), allocated or not.
    template <class F>
    void for_each_array(F&& f) {
        f(GATE_POSITION);
        f(GATE_TYPE);
        f(GATE_LATERAL);
        f(GATE_WEIR_FREE_COEFFICIENT);
        f(GATE_WEIR_FREE_EXPONENT);
        f(GATE_WEIR_SUBMERGED_COEFFICIENT);
        f(GATE_WEIR_SUBMERGED_EXPONENT);
        f(GATE_OPENING);
        f(GATE_UPSTREAM_SEGMENT);
        f(GATE_DOWNSTREAM_SEGMENT);
        f(GATE_SILL_ELEVATION);
        f(GATE_FREE_COEFFICIENT);
        f(GATE_FREE_HEAD_EXPONENT);
        f(GATE_FREE_OPENING_EXPONENT);
        f(GATE_SUBMERGED_COEFFICIENT);
        f(GATE_SUBMERGED_HEAD_EXPONENT);
        f(GATE_SUBMERGED_OPENING_EXPONENT);
        f(GATE_UPSTREAM_INFLOW_PLACEMENT);
        f(GATE_UPSTREAM_INFLOW_TOP_ELEVATION);
        f(GATE_UPSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(GATE_UPSTREAM_TOP_LAYER_LIMIT);
        f(GATE_UPSTREAM_BOTTOM_LAYER_LIMIT);
        f(GATE_DOWNSTREAM_INFLOW_PLACEMENT);
        f(GATE_DOWNSTREAM_INFLOW_TOP_ELEVATION);
        f(GATE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(GATE_DOWNSTREAM_TOP_LAYER_LIMIT);
        f(GATE_DOWNSTREAM_BOTTOM_LAYER_LIMIT);
        f(GATE_GAS_COEFFICIENT_1);
        f(GATE_GAS_COEFFICIENT_2);
        f(GATE_GAS_COEFFICIENT_3);
        f(GATE_GAS_SWITCH);
        f(GATE_GAS_EQUATION);
        f(GATE_UPSTREAM_BRANCH);
        f(GATE_DOWNSTREAM_BRANCH);
        f(GATE_UPSTREAM_WATERBODY);
        f(GATE_DOWNSTREAM_WATERBODY);
        f(GATE_DISCHARGE);
        f(SPILLWAY_POSITION);
        f(SPILLWAY_LATERAL);
        f(SPILLWAY_UPSTREAM_INFLOW_PLACEMENT);
        f(SPILLWAY_UPSTREAM_INFLOW_TOP_ELEVATION);
        f(SPILLWAY_UPSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(SPILLWAY_UPSTREAM_TOP_LAYER_LIMIT);
        f(SPILLWAY_UPSTREAM_BOTTOM_LAYER_LIMIT);
        f(SPILLWAY_DOWNSTREAM_INFLOW_PLACEMENT);
        f(SPILLWAY_DOWNSTREAM_INFLOW_TOP_ELEVATION);
        f(SPILLWAY_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(SPILLWAY_DOWNSTREAM_TOP_LAYER_LIMIT);
        f(SPILLWAY_DOWNSTREAM_BOTTOM_LAYER_LIMIT);
        f(SPILLWAY_UPSTREAM_SEGMENT);
        f(SPILLWAY_DOWNSTREAM_SEGMENT);
        f(SPILLWAY_CREST_ELEVATION);
        f(SPILLWAY_FREE_COEFFICIENT);
        f(SPILLWAY_FREE_EXPONENT);
        f(SPILLWAY_SUBMERGED_COEFFICIENT);
        f(SPILLWAY_SUBMERGED_EXPONENT);
        f(SPILLWAY_GAS_COEFFICIENT_1);
        f(SPILLWAY_GAS_COEFFICIENT_2);
        f(SPILLWAY_GAS_COEFFICIENT_3);
        f(SPILLWAY_GAS_EQUATION);
        f(SPILLWAY_GAS_SWITCH);
        f(SPILLWAY_UPSTREAM_BRANCH);
        f(SPILLWAY_DOWNSTREAM_BRANCH);
        f(SPILLWAY_UPSTREAM_WATERBODY);
        f(SPILLWAY_DOWNSTREAM_WATERBODY);
        f(SPILLWAY_DISCHARGE);
        f(PIPE_POSITION);
        f(PIPE_DISCHARGE_PREVIOUS);
        f(PIPE_SUBSTEP_PREVIOUS);
        f(PIPE_SUBSTEP_PREVIOUS_SAVED);
        f(PIPE_DISCHARGE_PREVIOUS_SAVED);
        f(PIPE_LATERAL);
        f(PIPE_UPSTREAM_SEGMENT);
        f(PIPE_DOWNSTREAM_SEGMENT);
        f(PIPE_UPSTREAM_INVERT);
        f(PIPE_DOWNSTREAM_INVERT);
        f(PIPE_DIAMETER);
        f(PIPE_LENGTH);
        f(PIPE_FRICTION);
        f(PIPE_MINOR_LOSS);
        f(PIPE_UPSTREAM_INFLOW_PLACEMENT);
        f(PIPE_UPSTREAM_INFLOW_TOP_ELEVATION);
        f(PIPE_UPSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(PIPE_UPSTREAM_TOP_LAYER_LIMIT);
        f(PIPE_UPSTREAM_BOTTOM_LAYER_LIMIT);
        f(PIPE_DOWNSTREAM_INFLOW_PLACEMENT);
        f(PIPE_DOWNSTREAM_INFLOW_TOP_ELEVATION);
        f(PIPE_DOWNSTREAM_INFLOW_BOTTOM_ELEVATION);
        f(PIPE_DOWNSTREAM_TOP_LAYER_LIMIT);
        f(PIPE_DOWNSTREAM_BOTTOM_LAYER_LIMIT);
        f(PIPE_UPSTREAM_BRANCH);
        f(PIPE_DOWNSTREAM_BRANCH);
        f(PIPE_UPSTREAM_WATERBODY);
        f(PIPE_DOWNSTREAM_WATERBODY);
        f(PIPE_DISCHARGE);
        f(PUMP_POSITION);
        f(PUMP_LATERAL);
        f(PUMP_UPSTREAM_SEGMENT);
        f(PUMP_DOWNSTREAM_SEGMENT);
        f(PUMP_ELEVATION);
        f(PUMP_START_JDAY);
        f(PUMP_END_JDAY);
        f(PUMP_ON_ELEVATION);
        f(PUMP_OFF_ELEVATION);
        f(PUMP_DISCHARGE);
        f(PUMP_INFLOW_PLACEMENT);
        f(PUMP_INFLOW_TOP_ELEVATION);
        f(PUMP_INFLOW_BOTTOM_ELEVATION);
        f(PUMP_TOP_LAYER_LIMIT);
        f(PUMP_BOTTOM_LAYER_LIMIT);
        f(PUMP_UPSTREAM_WATERBODY);
        f(PUMP_DOWNSTREAM_WATERBODY);
        f(PUMP_UPSTREAM_BRANCH);
        f(PUMP_DOWNSTREAM_BRANCH);
        f(PIPE_SOLUTION_SAVED);
        f(PIPE_NODE_VELOCITY_SAVED);
        f(PIPE_SOLUTION);
        f(PIPE_NODE_VELOCITY);
        f(PIPE_NODE_VELOCITY_PREVIOUS_SAVED);
        f(PIPE_SOLUTION_PREVIOUS_SAVED);
        f(PIPE_SOLUTION_PREVIOUS);
        f(PIPE_NODE_VELOCITY_PREVIOUS);
        f(SPILLWAY_GAS_RELEASE);
        f(GATE_GAS_RELEASE);
    }

    // Allocates every array with its extents from d.
    void allocate(const Dimensions& d);
};

}  // namespace hs
