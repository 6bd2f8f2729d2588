// Model state: per-branch arrays.
//
// The branch layout comes from the control file; the boundary kinds of a
// branch end are 0 (flow boundary), a positive segment (internal head joined
// to that segment) or -1 (external head from a file), and set-up turns them
// into the logical boundary classes below.  The VOLUME_* and ENERGY_*
// accumulators are sums over the run and travel in the restart file.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct BranchArrays {
    // Per branch: switches and layout
    Array1<Text<8>> INFLOW_INTERPOLATION_SWITCH;                 // inflow inputs interpolated
    Array1<Text<8>> DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH;  // distributed-tributary inputs interpolated
    Array1<Text<8>> HEAD_INTERPOLATION_SWITCH;                   // external-head inputs interpolated
    Array1<Integer> OUTFLOW_RECEIVING_BRANCH;                    // branch fed at its upstream end by this branch's outflow (0: none)
    Array1<Real> QIN_INTERNAL;                                   // m^3/s, delivered into the upstream end by other branches and structures
    Array1<Real> TIN_INTERNAL;                                   // deg C, flow-weighted temperature of QIN_INTERNAL
    Array1<Real> TIN_FILE_VALUE;                                 // deg C, inflow temperature from the file
    Array1<Real> QIN_FILE_VALUE;                                 // m^3/s, inflow from the file
    Array1<Real> TOTAL_OUTFLOW;                                  // m^3/s, sum of QOUT over the layers
    Array1<Integer> KQIN_TOP;                                    // top layer receiving the upstream inflow
    Array1<Integer> KQIN_BOTTOM;                                 // bottom layer receiving the upstream inflow
    Array1<Real> ELUH;                                           // m, external upstream head elevation
    Array1<Real> ELDH;                                           // m, external downstream head elevation
    Array1<Real> QIN;                                            // m^3/s, total upstream inflow (file plus internal)
    Array1<Real> PRECIPITATION_RATE;                             // m/s, precipitation over the branch
    Array1<Real> BRANCH_PRECIPITATION;                           // m^3/s, sum of PR over the segments
    Array1<Real> QDTR;                                           // m^3/s, distributed tributary inflow
    Array1<Real> BRANCH_EVAPORATION;                             // m^3/s, sum of EV over the segments
    Array1<Real> TIN;                                            // deg C, upstream inflow temperature
    Array1<Real> OUTFLOW_TEMPERATURE;                            // deg C, flow-weighted outflow temperature
    Array1<Real> PRECIPITATION_TEMPERATURE;                      // deg C
    Array1<Real> TDTR;                                           // deg C, distributed tributary temperature
    Array1<Real> REVERSED_STRUCTURE_TEMPERATURE;                 // deg C, water entering through reversed outlet structures
    Array1<Text<8>> DISTRIBUTED_TRIBUTARY_SWITCH;                // branch receives a distributed tributary
    Array1<Integer> BRANCH_UPSTREAM_SEGMENT;                     // first segment (fixed for the run)
    Array1<Integer> BRANCH_DOWNSTREAM_SEGMENT;                   // last segment (fixed for the run)
    Array1<Integer> CUS;                                         // current upstream (first active) segment
    Array1<Integer> UPSTREAM_HEAD_SEGMENT;                       // upstream boundary kind: 0, joined segment or -1
    Array1<Integer> DOWNSTREAM_HEAD_SEGMENT;                     // downstream boundary kind: 0, joined segment or -1
    Array1<Integer> BRANCH_UPSTREAM_FLOW_LINK;                   // upstream flow link (> 0: linked)
    Array1<Integer> BRANCH_DOWNSTREAM_FLOW_LINK;                 // downstream flow link (> 0: linked)
    Array1<Integer> CURRENT_DOWNSTREAM_HEAD_SEGMENT;             // joined segment, moved to the receiving branch's CUS when upstream of it
    Array1<Integer> UPSTREAM_HEAD_BRANCH;                        // branch holding UPSTREAM_HEAD_SEGMENT
    Array1<Integer> DOWNSTREAM_HEAD_BRANCH;                      // branch holding DOWNSTREAM_HEAD_SEGMENT
    Array1<Integer> BRANCH_MINIMUM_LAYERS;                       // active layers a segment needs to stay active
    Array1<Integer> BRANCH_ELEVATION_DONE;                       // 1 once the layer-top elevations are derived
    Array1<Real> BRANCH_SLOPE;                                   // bottom slope, 0 = flat
    Array1<Real> BRANCH_SLOPE_ANGLE;                             // rad, arc tangent of the slope
    Array1<Real> BRANCH_SLOPE_COSINE;                            // cosine of the slope angle
    Array1<Real> BRANCH_SLOPE_SINE;                              // sine of the slope angle

    // Per branch: water balance
    Array1<Real> VOLEV;                         // m^3, evaporated volume
    Array1<Real> VOLUME_PRECIPITATION;          // m^3
    Array1<Real> VOLUME_TRIBUTARY;              // m^3
    Array1<Real> VOLUME_DISTRIBUTED_TRIBUTARY;  // m^3
    Array1<Real> VOLUME_UPSTREAM_HEAD;          // m^3, through the upstream head boundary
    Array1<Real> VOLUME_DOWNSTREAM_HEAD;        // m^3, through the downstream head boundary
    Array1<Real> VOLUME_INFLOW;                 // m^3, upstream inflow
    Array1<Real> VOLUME_OUTFLOW;                // m^3
    Array1<Real> VOLUME_WITHDRAWAL;             // m^3
    Array1<Real> VOLSBR;                        // m^3, spatially integrated volume change
    Array1<Real> VOLTBR;                        // m^3, temporally integrated volume change
    Array1<Real> BRANCH_STEP_VOLUME_CHANGE;     // m^3, volume change of the current step

    // Per branch: energy balance accumulators
    Array1<Real> ENERGY_EVAPORATION;  // removed with evaporated water
    Array1<Real> ENERGY_PRECIPITATION;
    Array1<Real> ENERGY_TRIBUTARY;
    Array1<Real> ENERGY_DISTRIBUTED_TRIBUTARY;
    Array1<Real> ENERGY_WITHDRAWAL;
    Array1<Real> ENERGY_UPSTREAM_HEAD;
    Array1<Real> ENERGY_DOWNSTREAM_HEAD;
    Array1<Real> ENERGY_INFLOW;
    Array1<Real> ENERGY_OUTFLOW;
    Array1<Real> ENERGY_SURFACE;   // surface exchange, short wave below the surface layer included
    Array1<Real> ENERGY_SEDIMENT;  // sediment-water exchange
    Array1<Real> ENERGY_ICE;       // exchange with ice
    Array1<Real> ESBR;             // deg C m^3, temperature x volume over the active cells
    Array1<Real> ETBR;             // temporally integrated energy: sum of the ENERGY_ accumulators
    Array1<Real> ENERGY_INITIAL;   // heat at start plus added, less removed segments

    // Per branch: boundary classes and flags
    Array1<Logical> UPSTREAM_EXTERNAL_HEAD;                  // upstream head from input files
    Array1<Logical> DOWNSTREAM_EXTERNAL_HEAD;                // downstream head from input files
    Array1<Logical> UPSTREAM_INTERNAL_HEAD;                  // upstream end joined to a segment of another branch
    Array1<Logical> DOWNSTREAM_INTERNAL_HEAD;                // downstream end joined to a segment of another branch
    Array1<Logical> UPSTREAM_FLOW_BOUNDARY;                  // upstream end is a flow boundary
    Array1<Logical> DOWNSTREAM_FLOW_BOUNDARY;                // downstream end is a flow boundary (outlet structures)
    Array1<Logical> UPSTREAM_HEAD_BOUNDARY;                  // upstream end is a head boundary of either kind
    Array1<Logical> DOWNSTREAM_HEAD_BOUNDARY;                // downstream end is a head boundary of either kind
    Array1<Logical> UPSTREAM_FLOW_FROM_BRANCH;               // upstream flow boundary fed by another branch
    Array1<Logical> UPSTREAM_FLOW_FROM_BRANCH_INPUT;         // fed by the branch ending at the (negative) head segment given
    Array1<Logical> UPSTREAM_LINKED_HEADS;                   // internal heads pointing at each other, treated as a flow boundary
    Array1<Logical> INFLOW_TEMPERATURE_FROM_COLUMN;          // an outlet flowed backwards: inflow heat from the boundary column
    Array1<Logical> REVERSED_STRUCTURE_FLOW;                 // an outlet structure has negative flow this step
    Array1<Logical> INFLOW_FROM_STRUCTURE_OUTFLOW;           // inflow is the forward outflow of the reverse-flow structure
    Array1<Logical> BRANCH_ICE_COVERED;                      // every segment carries at least the minimum ice
    Array1<Logical> DISTRIBUTED_TRIBUTARY_ON;                // has a distributed tributary
    Array1<Logical> HEAD_INTERPOLATION_ON;                   // external-head inputs interpolated
    Array1<Logical> INFLOW_INTERPOLATION_ON;                 // inflow inputs interpolated
    Array1<Logical> DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON;  // distributed-tributary inputs interpolated
    Array1<Integer> NPRECIPITATION_CONSTITUENTS;             // constituents in the precipitation concentration file
    Array1<Integer> NINFLOW_CONSTITUENTS;                    // constituents in the inflow concentration file
    Array1<Integer> NDISTRIBUTED_TRIBUTARY_CONSTITUENTS;     // constituents in the distributed-tributary file

    // Constituent slot x branch
    Array2<Text<8>> INFLOW_CONSTITUENT_SWITCH;                 // constituent read from the inflow file
    Array2<Text<8>> DISTRIBUTED_TRIBUTARY_CONSTITUENT_SWITCH;  // constituent read from the distributed-tributary file
    Array2<Text<8>> PRECIPITATION_CONSTITUENT_SWITCH;          // constituent read from the precipitation file
    Array2<Real> CIN_INTERNAL;                                 // g/m^3, flow-weighted concentration of QIN_INTERNAL
    Array2<Real> CIN_FILE_VALUE;                               // g/m^3, inflow concentration from the file
    Array2<Real> CMBRS;                                        // g, mass in the branch now (concentration x volume)
    Array2<Real> CMBRT;                                        // g, initial mass plus all sources and sinks so far
    Array2<Real> CIN;                                          // g/m^3, upstream inflow concentration
    Array2<Real> CDT;                                          // g/m^3, distributed tributary concentration
    Array2<Real> PRECIPITATION_CONCENTRATION;                  // g/m^3
    Array2<Real> REVERSED_STRUCTURE_CONCENTRATION;             // g/m^3, water entering through reversed outlet structures
    Array2<Real> OUTFLOW_CONCENTRATION;                        // g/m^3, flow-weighted concentration of the last outflow

    // Layer x branch
    Array2<Real> UPSTREAM_HEAD_LAYER_FLOW;              // m^3/s, through the upstream head, this step
    Array2<Real> UPSTREAM_HEAD_LAYER_VOLUME;            // m^3, through the upstream internal head, previous step
    Array2<Real> DOWNSTREAM_HEAD_LAYER_FLOW;            // m^3/s, through the downstream head, this step
    Array2<Real> UPSTREAM_HEAD_TEMPERATURE;             // deg C, profile at the upstream external head
    Array2<Real> DOWNSTREAM_HEAD_TEMPERATURE;           // deg C, profile at the downstream external head
    Array2<Real> DOWNSTREAM_HEAD_LAYER_VOLUME;          // m^3, through the downstream internal head, previous step
    Array2<Real> UPSTREAM_HEAD_TEMPERATURE_FLUX;        // deg C m^3/s, this step
    Array2<Real> UPSTREAM_HEAD_TEMPERATURE_TRANSFER;    // deg C m^3, previous step
    Array2<Real> DOWNSTREAM_HEAD_TEMPERATURE_FLUX;      // deg C m^3/s, this step
    Array2<Real> DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER;  // deg C m^3, previous step
    Array2<Real> INFLOW_LAYER_FRACTION;                 // share of the upstream inflow entering each layer
    Array2<Real> BRANCH_LAYER_PLAN_AREA;                // m^2, plan area of the layer over the branch
    Array2<Real> QOUT;                                  // m^3/s, outflow per layer at the downstream end

    // Segment x branch
    Array2<Real> FETCH_FROM_DOWNSTREAM_END;  // m, distance from the downstream end
    Array2<Real> FETCH_FROM_UPSTREAM_END;    // m, distance from the upstream end

    // Layer x constituent slot x branch
    Array3<Real> UPSTREAM_HEAD_CONCENTRATION;           // g/m^3, profile at the upstream external head
    Array3<Real> DOWNSTREAM_HEAD_CONCENTRATION;         // g/m^3, profile at the downstream external head
    Array3<Real> UPSTREAM_HEAD_CONSTITUENT_FLUX;        // g/s, through the upstream head, this step
    Array3<Real> UPSTREAM_HEAD_CONSTITUENT_TRANSFER;    // g, through the upstream internal head, previous step
    Array3<Real> DOWNSTREAM_HEAD_CONSTITUENT_FLUX;      // g/s, through the downstream head, this step
    Array3<Real> DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER;  // g, through the downstream internal head, previous step

    // Allocates every array; reals and integers start at 0, logicals false,
    // texts blank.
    void allocate(const Dimensions& d);

    // Calls f(array) for every array.
    template <class F>
    void for_each_array(F&& f) {
        f(INFLOW_INTERPOLATION_SWITCH);
        f(DISTRIBUTED_TRIBUTARY_INTERPOLATION_SWITCH);
        f(HEAD_INTERPOLATION_SWITCH);
        f(OUTFLOW_RECEIVING_BRANCH);
        f(QIN_INTERNAL);
        f(TIN_INTERNAL);
        f(TIN_FILE_VALUE);
        f(QIN_FILE_VALUE);
        f(TOTAL_OUTFLOW);
        f(KQIN_TOP);
        f(KQIN_BOTTOM);
        f(ELUH);
        f(ELDH);
        f(QIN);
        f(PRECIPITATION_RATE);
        f(BRANCH_PRECIPITATION);
        f(QDTR);
        f(BRANCH_EVAPORATION);
        f(TIN);
        f(OUTFLOW_TEMPERATURE);
        f(PRECIPITATION_TEMPERATURE);
        f(TDTR);
        f(REVERSED_STRUCTURE_TEMPERATURE);
        f(DISTRIBUTED_TRIBUTARY_SWITCH);
        f(BRANCH_UPSTREAM_SEGMENT);
        f(BRANCH_DOWNSTREAM_SEGMENT);
        f(CUS);
        f(UPSTREAM_HEAD_SEGMENT);
        f(DOWNSTREAM_HEAD_SEGMENT);
        f(BRANCH_UPSTREAM_FLOW_LINK);
        f(BRANCH_DOWNSTREAM_FLOW_LINK);
        f(CURRENT_DOWNSTREAM_HEAD_SEGMENT);
        f(UPSTREAM_HEAD_BRANCH);
        f(DOWNSTREAM_HEAD_BRANCH);
        f(BRANCH_MINIMUM_LAYERS);
        f(BRANCH_ELEVATION_DONE);
        f(BRANCH_SLOPE);
        f(BRANCH_SLOPE_ANGLE);
        f(BRANCH_SLOPE_COSINE);
        f(BRANCH_SLOPE_SINE);
        f(VOLEV);
        f(VOLUME_PRECIPITATION);
        f(VOLUME_TRIBUTARY);
        f(VOLUME_DISTRIBUTED_TRIBUTARY);
        f(VOLUME_UPSTREAM_HEAD);
        f(VOLUME_DOWNSTREAM_HEAD);
        f(VOLUME_INFLOW);
        f(VOLUME_OUTFLOW);
        f(VOLUME_WITHDRAWAL);
        f(VOLSBR);
        f(VOLTBR);
        f(BRANCH_STEP_VOLUME_CHANGE);
        f(ENERGY_EVAPORATION);
        f(ENERGY_PRECIPITATION);
        f(ENERGY_TRIBUTARY);
        f(ENERGY_DISTRIBUTED_TRIBUTARY);
        f(ENERGY_WITHDRAWAL);
        f(ENERGY_UPSTREAM_HEAD);
        f(ENERGY_DOWNSTREAM_HEAD);
        f(ENERGY_INFLOW);
        f(ENERGY_OUTFLOW);
        f(ENERGY_SURFACE);
        f(ENERGY_SEDIMENT);
        f(ENERGY_ICE);
        f(ESBR);
        f(ETBR);
        f(ENERGY_INITIAL);
        f(UPSTREAM_EXTERNAL_HEAD);
        f(DOWNSTREAM_EXTERNAL_HEAD);
        f(UPSTREAM_INTERNAL_HEAD);
        f(DOWNSTREAM_INTERNAL_HEAD);
        f(UPSTREAM_FLOW_BOUNDARY);
        f(DOWNSTREAM_FLOW_BOUNDARY);
        f(UPSTREAM_HEAD_BOUNDARY);
        f(DOWNSTREAM_HEAD_BOUNDARY);
        f(UPSTREAM_FLOW_FROM_BRANCH);
        f(UPSTREAM_FLOW_FROM_BRANCH_INPUT);
        f(UPSTREAM_LINKED_HEADS);
        f(INFLOW_TEMPERATURE_FROM_COLUMN);
        f(REVERSED_STRUCTURE_FLOW);
        f(INFLOW_FROM_STRUCTURE_OUTFLOW);
        f(BRANCH_ICE_COVERED);
        f(DISTRIBUTED_TRIBUTARY_ON);
        f(HEAD_INTERPOLATION_ON);
        f(INFLOW_INTERPOLATION_ON);
        f(DISTRIBUTED_TRIBUTARY_INTERPOLATION_ON);
        f(NPRECIPITATION_CONSTITUENTS);
        f(NINFLOW_CONSTITUENTS);
        f(NDISTRIBUTED_TRIBUTARY_CONSTITUENTS);
        f(INFLOW_CONSTITUENT_SWITCH);
        f(DISTRIBUTED_TRIBUTARY_CONSTITUENT_SWITCH);
        f(PRECIPITATION_CONSTITUENT_SWITCH);
        f(CIN_INTERNAL);
        f(CIN_FILE_VALUE);
        f(CMBRS);
        f(CMBRT);
        f(CIN);
        f(CDT);
        f(PRECIPITATION_CONCENTRATION);
        f(REVERSED_STRUCTURE_CONCENTRATION);
        f(OUTFLOW_CONCENTRATION);
        f(UPSTREAM_HEAD_LAYER_FLOW);
        f(UPSTREAM_HEAD_LAYER_VOLUME);
        f(DOWNSTREAM_HEAD_LAYER_FLOW);
        f(UPSTREAM_HEAD_TEMPERATURE);
        f(DOWNSTREAM_HEAD_TEMPERATURE);
        f(DOWNSTREAM_HEAD_LAYER_VOLUME);
        f(UPSTREAM_HEAD_TEMPERATURE_FLUX);
        f(UPSTREAM_HEAD_TEMPERATURE_TRANSFER);
        f(DOWNSTREAM_HEAD_TEMPERATURE_FLUX);
        f(DOWNSTREAM_HEAD_TEMPERATURE_TRANSFER);
        f(INFLOW_LAYER_FRACTION);
        f(BRANCH_LAYER_PLAN_AREA);
        f(QOUT);
        f(FETCH_FROM_DOWNSTREAM_END);
        f(FETCH_FROM_UPSTREAM_END);
        f(UPSTREAM_HEAD_CONCENTRATION);
        f(DOWNSTREAM_HEAD_CONCENTRATION);
        f(UPSTREAM_HEAD_CONSTITUENT_FLUX);
        f(UPSTREAM_HEAD_CONSTITUENT_TRANSFER);
        f(DOWNSTREAM_HEAD_CONSTITUENT_FLUX);
        f(DOWNSTREAM_HEAD_CONSTITUENT_TRANSFER);
    }
};

}  // namespace hs
