// Model state: withdrawal, tributary and outlet arrays.
//
// The withdrawal and tributary lists hold the control file's entries first
// (1..NWITHDRAWALS, 1..NTRIBUTARIES); each step attempt then appends one entry
// per gate, spillway, pipe or pump release, up to NWITHDRAWAL_ENTRIES and
// NTRIBUTARY_ENTRIES.  The outlet structures of a branch sit at its
// downstream end and are indexed (structure, branch).
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct ReleaseArrays {
    // Per control-file tributary (NTRIBUTARIES)
    Array1<Text<8>> TRIBUTARY_INTERPOLATION_SWITCH;  // "      ON" = flow, temperature and concentrations interpolated in time
    Array1<Logical> TRIBUTARY_INTERPOLATION_ON;      // flag of the switch above
    Array1<Integer> NTRIBUTARY_CONSTITUENTS;         // constituents carried by the tributary's concentration file

    // Per control-file withdrawal (NWITHDRAWALS)
    Array1<Text<8>> WITHDRAWAL_INTERPOLATION_SWITCH;  // "      ON" = withdrawal flow interpolated in time
    Array1<Logical> WITHDRAWAL_INTERPOLATION_ON;      // flag of the switch above

    // (slot, tributary): NCONSTITUENTS x NTRIBUTARIES
    Array2<Text<8>> TRIBUTARY_CONSTITUENT_SWITCH;  // "      ON" = the tributary's concentration file carries the constituent
    Array2<Integer> TRIBUTARY_CONSTITUENT_LIST;    // per tributary, the constituents it carries, ascending (NTRIBUTARY_CONSTITUENTS entries)

    // (structure, branch) with the control file's NOUTLETS_MAX.  The five
    // _INPUT arrays are copied into the outlet arrays below and then released
    // by the structure-location set-up; the two interpolation arrays stay.
    Array2<Text<8>> STRUCTURE_INTERPOLATION_SWITCH;      // "      ON" = outlet outflow interpolated in time
    Array2<Real> STRUCTURE_ELEVATION_INPUT;              // m, centreline elevation from the control file
    Array2<Real> STRUCTURE_WIDTH_INPUT;                  // m, width of a line-sink outlet from the control file
    Array2<Integer> STRUCTURE_TOP_LAYER_LIMIT_INPUT;     // top layer limit of the withdrawal zone from the control file
    Array2<Integer> STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT;  // bottom layer limit of the withdrawal zone from the control file
    Array2<Text<8>> STRUCTURE_SINK_TYPE_INPUT;           // "   POINT" = point sink, else line sink; from the control file
    Array2<Logical> STRUCTURE_INTERPOLATION_ON;          // flag of STRUCTURE_INTERPOLATION_SWITCH; else the record value is held

    // Outlet arrays with the enlarged NOUTLETS_MAX (structure, branch), which
    // leaves a free slot for every structure release that may leave at a
    // branch's downstream end.  Not allocated here: the structure-location
    // set-up calls allocate_outlet_arrays once it has enlarged NOUTLETS_MAX.
    Array2<Real> STRUCTURE_ELEVATION;              // m, centreline elevation of the outlet
    Array2<Real> STRUCTURE_WIDTH;                  // m, width of a line-sink outlet
    Array2<Real> QSTR;                             // m^3/s, outflow through the outlet
    Array2<Integer> STRUCTURE_TOP_LAYER_LIMIT;     // top layer limit of the withdrawal zone
    Array2<Integer> STRUCTURE_BOTTOM_LAYER_LIMIT;  // bottom layer limit of the withdrawal zone
    Array2<Text<8>> STRUCTURE_SINK_TYPE;           // "   POINT" = point sink, else line sink
    Array2<Logical> STRUCTURE_POINT_SINK;          // the outlet is a point sink
    Array1<Real> STRUCTURE_LAYER_FLOW;             // m^3/s, work vector: outflow of the outlet in each layer (NLAYERS)

    // Per branch (NBRANCHES)
    Array1<Integer> OUTLET_COUNT_THIS_STEP;  // outlets in use this attempt: OUTLET_COUNT plus appended releases
    Array1<Integer> OUTLET_COUNT;            // outlet structures given by the control file

    // Per withdrawal entry (NWITHDRAWAL_ENTRIES)
    Array1<Integer> RELEASE_WITHDRAWAL;             // 1 = a release of this step delivered into another branch (skipped by the withdrawal outputs), else 0
    Array1<Integer> IWD;                            // segment of the withdrawal
    Array1<Real> QWD;                               // m^3/s, withdrawal flow
    Array1<Real> WITHDRAWAL_ELEVATION;              // m, centreline elevation of the withdrawal
    Array1<Integer> WITHDRAWAL_ZONE_TOP_LAYER;      // top layer of the computed withdrawal zone
    Array1<Integer> WITHDRAWAL_ZONE_BOTTOM_LAYER;   // bottom layer of the computed withdrawal zone
    Array1<Integer> WITHDRAWAL_TOP_LAYER_LIMIT;     // top layer limit given for the withdrawal zone
    Array1<Integer> WITHDRAWAL_BOTTOM_LAYER_LIMIT;  // bottom layer limit given for the withdrawal zone
    Array1<Integer> WITHDRAWAL_BRANCH;              // branch of the withdrawal

    // Per tributary entry (NTRIBUTARY_ENTRIES)
    Array1<Logical> TRIBUTARY_PLACED_BY_DENSITY;    // inflow goes to the layers of matching density (" DENSITY")
    Array1<Logical> TRIBUTARY_PLACED_BY_ELEVATION;  // inflow goes between two given elevations (" SPECIFY")
    Array1<Integer> ITR;                            // segment of the tributary
    Array1<Real> TRIBUTARY_TOP_ELEVATION;           // m, top of the receiving band of a " SPECIFY" inflow
    Array1<Real> TRIBUTARY_BOTTOM_ELEVATION;        // m, bottom of that band
    Array1<Text<8>> TRIBUTARY_PLACEMENT;            // placement keyword: " DENSITY" or " SPECIFY"
    Array1<Integer> TRIBUTARY_BRANCH;               // branch of the tributary
    Array1<Real> QTR;                               // m^3/s, tributary inflow
    Array1<Real> TTR;                               // deg C, tributary inflow temperature
    Array1<Integer> TRIBUTARY_TOP_LAYER;            // top layer receiving the inflow, computed each step
    Array1<Integer> TRIBUTARY_BOTTOM_LAYER;         // bottom layer receiving the inflow, computed each step

    // Per internal weir (NINTERNAL_WEIRS)
    Array1<Integer> INTERNAL_WEIR_SEGMENT;       // segment of the weir
    Array1<Integer> INTERNAL_WEIR_TOP_LAYER;     // top layer of the weir (the face is closed from the layer above it)
    Array1<Integer> INTERNAL_WEIR_BOTTOM_LAYER;  // bottom layer of the weir

    // Per layer (NLAYERS)
    Array1<Real> WITHDRAWAL_LAYER_WEIGHT;  // work vector: weight of each layer in the withdrawal zone being spread

    Array2<Real> TRIBUTARY_LAYER_FRACTION;  // (layer, tributary entry), share of the inflow entering the layer
    Array2<Real> QSW;                       // m^3/s, (layer, withdrawal entry), outflow drawn from the layer
    Array2<Real> CTR;                       // g/m^3, (slot, tributary entry), inflow concentrations

    // Calls f(array) for every owned array (not the views), allocated or not.
    template <class F>
    void for_each_array(F&& f) {
        f(TRIBUTARY_INTERPOLATION_SWITCH);
        f(TRIBUTARY_INTERPOLATION_ON);
        f(NTRIBUTARY_CONSTITUENTS);
        f(WITHDRAWAL_INTERPOLATION_SWITCH);
        f(WITHDRAWAL_INTERPOLATION_ON);
        f(TRIBUTARY_CONSTITUENT_SWITCH);
        f(TRIBUTARY_CONSTITUENT_LIST);
        f(STRUCTURE_INTERPOLATION_SWITCH);
        f(STRUCTURE_ELEVATION_INPUT);
        f(STRUCTURE_WIDTH_INPUT);
        f(STRUCTURE_TOP_LAYER_LIMIT_INPUT);
        f(STRUCTURE_BOTTOM_LAYER_LIMIT_INPUT);
        f(STRUCTURE_SINK_TYPE_INPUT);
        f(STRUCTURE_INTERPOLATION_ON);
        f(STRUCTURE_ELEVATION);
        f(STRUCTURE_WIDTH);
        f(QSTR);
        f(STRUCTURE_TOP_LAYER_LIMIT);
        f(STRUCTURE_BOTTOM_LAYER_LIMIT);
        f(STRUCTURE_SINK_TYPE);
        f(STRUCTURE_POINT_SINK);
        f(STRUCTURE_LAYER_FLOW);
        f(OUTLET_COUNT_THIS_STEP);
        f(OUTLET_COUNT);
        f(RELEASE_WITHDRAWAL);
        f(IWD);
        f(QWD);
        f(WITHDRAWAL_ELEVATION);
        f(WITHDRAWAL_ZONE_TOP_LAYER);
        f(WITHDRAWAL_ZONE_BOTTOM_LAYER);
        f(WITHDRAWAL_TOP_LAYER_LIMIT);
        f(WITHDRAWAL_BOTTOM_LAYER_LIMIT);
        f(WITHDRAWAL_BRANCH);
        f(TRIBUTARY_PLACED_BY_DENSITY);
        f(TRIBUTARY_PLACED_BY_ELEVATION);
        f(ITR);
        f(TRIBUTARY_TOP_ELEVATION);
        f(TRIBUTARY_BOTTOM_ELEVATION);
        f(TRIBUTARY_PLACEMENT);
        f(TRIBUTARY_BRANCH);
        f(QTR);
        f(TTR);
        f(TRIBUTARY_TOP_LAYER);
        f(TRIBUTARY_BOTTOM_LAYER);
        f(INTERNAL_WEIR_SEGMENT);
        f(INTERNAL_WEIR_TOP_LAYER);
        f(INTERNAL_WEIR_BOTTOM_LAYER);
        f(WITHDRAWAL_LAYER_WEIGHT);
        f(TRIBUTARY_LAYER_FRACTION);
        f(QSW);
        f(CTR);
    }

    // Allocates every array above except the outlet arrays, with extents from d.
    void allocate(const Dimensions& d);

    // Allocates the eight outlet arrays with d.NOUTLETS_MAX as it stands
    // (after the enlargement for structure releases); QSTR starts at 0.
    void allocate_outlet_arrays(const Dimensions& d);

    // Frees the five _INPUT arrays once they have been copied.
    void release_outlet_input_arrays();

    // Sets the ten tributary-entry arrays to 0 in every entry, so that the
    // entries after the control file's tributaries start from zero.
    void zero_tributary_and_date_lists();
};

}  // namespace hs
