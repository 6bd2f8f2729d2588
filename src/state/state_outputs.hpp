// Model state: output selections, graph settings and output work arrays.
//
// Output switches are 8-character keywords ("      ON" = on) that set-up turns
// into the logical flags beside them.  Selection lists hold item numbers from
// their first entry on, with their count alongside.  Graph settings are
// indexed by constituent slot, hydrodynamic field (1..15) or derived
// constituent (1..23), in the plane order of their fields.
#pragma once

#include "state/dimensions.hpp"
#include "core/array.hpp"
#include "core/types.hpp"

namespace hs {

struct OutputSettings {
    // Per waterbody (NWATERBODIES)
    Array1<Integer> FLUX_OUTPUT_COUNT;               // kinetic fluxes selected for output (entries of FLUX_OUTPUT_LIST)
    Array1<Integer> PROFILE_RECORD_COUNT;            // profiles written so far (printed in each profile header)
    Array1<Text<8>> SEDIMENT_OUTPUT_SWITCH;          // "      ON" = sediment table in the snapshot
    Array1<Text<8>> SNAPSHOT_SWITCH;                 // "      ON" = snapshot file
    Array1<Text<8>> SCREEN_SWITCH;                   // "      ON" = run window
    Array1<Text<8>> PROFILE_SWITCH;                  // "      ON" = profile file
    Array1<Text<8>> TABLE_SWITCH;                    // "      ON" = column-table file
    Array1<Text<8>> CONTOUR_SWITCH;                  // "      ON" = contour file
    Array1<Text<8>> VECTOR_PLOT_SWITCH;              // "      ON" = vector-plot file
    Array1<Text<8>> FLUX_FILE_FORMAT;                // "   ASCII" = text flux file, "  BINARY" = unformatted, else none
    Array1<Integer> SNAPSHOT_DEEPEST_LAYER;          // deepest bottom layer over the snapshot segments (last table row)
    Array1<Integer> SNAPSHOT_FIRST_LIST_INDEX;       // list position handed to the grid tables; 1 before each snapshot
    Array1<Integer> SNAPSHOT_SKIPPED_COUNT;          // 1 before each snapshot, plus one per snapshot segment above the current upstream segment
    Array1<Integer> SNAPSHOT_SEGMENT_COUNT;          // entries of SNAPSHOT_SEGMENT
    Array1<Integer> PROFILE_SEGMENT_COUNT;           // entries of PROFILE_SEGMENT
    Array1<Integer> TABLE_SEGMENT_COUNT;             // entries of TABLE_SEGMENT
    Array1<Logical> SEDIMENT_OUTPUT;                 // sediment table printed in the snapshot
    Array1<Logical> SNAPSHOT_ON;                     // snapshot file written
    Array1<Logical> PROFILE_ON;                      // profile file written
    Array1<Logical> VECTOR_PLOT_ON;                  // vector-plot file (elevations and velocities) written
    Array1<Logical> CONTOUR_ON;                      // contour file written
    Array1<Logical> TABLE_ON;                        // column-table file written
    Array1<Logical> SCREEN_ON;                       // run window shown and refreshed
    Array1<Logical> FLUX_OUTPUT_ON;                  // kinetic-flux file written
    Array1<Logical> FLUX_FILE_ASCII;                 // kinetic-flux file is text
    Array1<Logical> FLUX_FILE_BINARY;                // kinetic-flux file is unformatted
    Array1<Logical> FLUX_ACCUMULATE_ON;              // kinetic fluxes summed each step
    Array1<Logical> TIMESTEP_LIMIT_COUNT_ON;         // count how often each cell limits the timestep; the snapshot prints the limiting cell
    Array1<Integer> NSELECTED_DERIVED_CONSTITUENTS;  // derived constituents selected (entries of SELECTED_DERIVED_CONSTITUENT_LIST)
    Array1<Real> FLUX_INTERVAL_START;                // s, FLUX_INTERVAL_SECONDS at the waterbody's last kinetic-flux output

    // (derived constituent, waterbody): NDERIVED_CONSTITUENTS x NWATERBODIES
    Array2<Text<8>> DERIVED_OUTPUT_SWITCH;              // "      ON" = the derived constituent is written
    Array2<Integer> SELECTED_DERIVED_CONSTITUENT_LIST;  // selected derived constituents, ascending
    Array2<Logical> DERIVED_OUTPUT;                     // flag of DERIVED_OUTPUT_SWITCH (snapshot and profile)

    // (kinetic flux, waterbody): NFLUXES x NWATERBODIES
    Array2<Text<8>> FLUX_OUTPUT_SWITCH;  // "      ON" = the flux is summed and written
    Array2<Integer> FLUX_OUTPUT_LIST;    // selected fluxes, ascending

    // (slot, waterbody): NCONSTITUENTS x NWATERBODIES
    Array2<Text<8>> CONSTITUENT_OUTPUT_SWITCH;  // "      ON" = the constituent is written
    Array2<Logical> CONSTITUENT_OUTPUT;         // flag of the switch (snapshot, profile, table and contour)

    // Per constituent slot (NCONSTITUENTS)
    Array1<Text<10>> TIME_SERIES_CONSTITUENT_TEXT;         // the value at the series cell, formatted for the time-series line
    Array1<Text<8>> CONSTITUENT_GRAPH_SWITCH;              // "      ON" = a run-time graph window is opened
    Array1<Real> CONSTITUENT_GRAPH_MIN;                    // low end of the colour scale; also the fill value outside active cells
    Array1<Real> CONSTITUENT_GRAPH_MAX;                    // high end of the colour scale; negative = automatic
    Array1<Logical> CONSTITUENT_GRAPH_ON;                  // flag of the graph switch
    Array1<Text<43>> CONSTITUENT_GRAPH_LABEL;              // "name, unit" from graph.npt
    Array1<Real> CONSTITUENT_GRAPH_SCALE;                  // factor applied in graphs and snapshot tables
    Array1<Text<8>> WITHDRAWAL_OUTPUT_CONCENTRATION_TEXT;  // the values of one withdrawal-output location as text

    // Per derived constituent (NDERIVED_CONSTITUENTS)
    Array1<Text<10>> TIME_SERIES_DERIVED_TEXT;       // the value at the series cell, formatted for the time-series line
    Array1<Text<8>> DERIVED_GRAPH_SWITCH;            // "      ON" = a run-time graph window is opened
    Array1<Real> DERIVED_GRAPH_MIN;                  // low end of the colour scale; also the fill value outside active cells
    Array1<Real> DERIVED_GRAPH_MAX;                  // high end of the colour scale; negative = automatic
    Array1<Logical> DERIVED_GRAPH_ON;                // flag of the graph switch
    Array1<Real> WITHDRAWAL_OUTPUT_DERIVED_WORK;     // work vector: flow-weighted sum over the outflows at the current location
    Array1<Text<43>> DERIVED_GRAPH_LABEL;            // title from graph.npt
    Array1<Real> DERIVED_GRAPH_SCALE;                // factor applied in graphs, snapshot tables and the run window
    Array1<Text<8>> WITHDRAWAL_OUTPUT_DERIVED_TEXT;  // the values of one withdrawal-output location as text

    // Per epiphyton group (NEPIPHYTON_EXTENT)
    Array1<Text<10>> TIME_SERIES_EPIPHYTON_TEXT;  // the group's value at the series cell, formatted for the time-series line

    // Per hydrodynamic field (NHYDRODYNAMIC_FIELDS)
    Array1<Text<8>> HYDRODYNAMIC_GRAPH_SWITCH;  // "      ON" = a run-time graph window is opened
    Array1<Real> HYDRODYNAMIC_GRAPH_MIN;        // low end of the colour scale; also the fill value outside active cells
    Array1<Real> HYDRODYNAMIC_GRAPH_MAX;        // high end of the colour scale; negative = automatic
    Array1<Logical> HYDRODYNAMIC_GRAPH_ON;      // flag of the graph switch
    Array1<Text<43>> HYDRODYNAMIC_GRAPH_LABEL;  // title from graph.npt
    Array1<Text<9>> HYDRODYNAMIC_GRAPH_FORMAT;  // run-time print format, left-adjusted

    // Results per withdrawal-output location.  They are indexed by location,
    // so they take the number of locations that the withdrawal-output card
    // gives (not the length of a date list); the reader of that card
    // allocates them once it has the count.
    Array1<Real> WITHDRAWAL_OUTPUT_FLOW;           // m^3/s, total outflow at the location
    Array1<Real> WITHDRAWAL_OUTPUT_TEMPERATURE;    // deg C, flow-weighted temperature of the outflows
    Array2<Real> WITHDRAWAL_OUTPUT_CONCENTRATION;  // g/m^3, (slot, location), flow-weighted concentrations
    Array2<Real> WITHDRAWAL_OUTPUT_DERIVED;        // (derived constituent, location), flow-weighted values

    // Per segment (NSEGMENTS)
    Array1<Text<8>> TABLE_SEGMENT_LABEL;  // column label of the segment in the column-table header

    // Per kinetic flux (NFLUXES)
    Array1<Text<45>> KINETIC_FLUX_LABEL;  // "constituent process - source or sink, kg/day"

    // Print buffers (layer, segment): NLAYERS x NSEGMENTS
    Array2<Text<10>> GRID_PRINT_TEXT;  // one grid table, blank where not printed
    Array2<Text<9>> TABLE_TEXT;        // one column table, blank in dry cells

    // Segment lists (entry, waterbody): NSEGMENTS x NWATERBODIES
    Array2<Integer> PROFILE_SEGMENT;          // segments written to the profile file
    Array2<Integer> SNAPSHOT_SEGMENT;         // segments of the snapshot grid tables
    Array2<Integer> TABLE_SEGMENT;            // segments written to the column-table file
    Array2<Integer> SNAPSHOT_ACTIVE_SEGMENT;  // snapshot segments at or downstream of the current upstream segment, rebuilt per snapshot

    // (waterbody, epiphyton group): NWATERBODIES x NEPIPHYTON_EXTENT
    Array2<Text<8>> EPIPHYTON_OUTPUT_SWITCH;  // "      ON" = the group is written
    Array2<Logical> EPIPHYTON_OUTPUT;         // flag of the switch (contour and snapshot)

    // Limitation print buffers (layer, segment, group): limiting factor + value
    Array3<Text<10>> EPIPHYTON_LIMIT_TEXT;  // NLAYERS x NSEGMENTS x NEPIPHYTON_EXTENT
    Array3<Text<10>> ALGAL_LIMIT_TEXT;      // NLAYERS x NSEGMENTS x NALGAE

    // (hydrodynamic field, waterbody): NHYDRODYNAMIC_FIELDS x NWATERBODIES
    Array2<Logical> HYDRODYNAMIC_OUTPUT;         // the field is printed in the snapshot tables
    Array2<Text<8>> HYDRODYNAMIC_OUTPUT_SWITCH;  // "      ON" = the field is printed

    // Per algal group (NALGAE)
    Array1<Logical> ALGAL_LIMIT_OUTPUT;  // the group's limitation table is printed in the snapshot

    // Per graph: the 15 hydrodynamic fields, then the constituents, then the
    // derived constituents (NHYDRODYNAMIC_FIELDS + NCONSTITUENTS + NDERIVED_CONSTITUENTS)
    Array1<Integer> GRAPH_NAME_LENGTH;  // length of the name part of the graph title

    // Time-series points and withdrawal-output locations (at most one per
    // cell).  The reader of the output cards allocates them with the counts
    // it reads.
    Array1<Integer> TIME_SERIES_SEGMENT;        // segment of the time-series point
    Array1<Real> TIME_SERIES_DEPTH;             // m below the surface; negative = minus the layer number
    Array1<Integer> WITHDRAWAL_OUTPUT_SEGMENT;  // segment of the withdrawal-output location (part of its file names)

    // Calls f(array) for every owned array (not the views), allocated or not.
    template <class F>
    void for_each_array(F&& f) {
        f(FLUX_OUTPUT_COUNT);
        f(PROFILE_RECORD_COUNT);
        f(SEDIMENT_OUTPUT_SWITCH);
        f(SNAPSHOT_SWITCH);
        f(SCREEN_SWITCH);
        f(PROFILE_SWITCH);
        f(TABLE_SWITCH);
        f(CONTOUR_SWITCH);
        f(VECTOR_PLOT_SWITCH);
        f(FLUX_FILE_FORMAT);
        f(SNAPSHOT_DEEPEST_LAYER);
        f(SNAPSHOT_FIRST_LIST_INDEX);
        f(SNAPSHOT_SKIPPED_COUNT);
        f(SNAPSHOT_SEGMENT_COUNT);
        f(PROFILE_SEGMENT_COUNT);
        f(TABLE_SEGMENT_COUNT);
        f(SEDIMENT_OUTPUT);
        f(SNAPSHOT_ON);
        f(PROFILE_ON);
        f(VECTOR_PLOT_ON);
        f(CONTOUR_ON);
        f(TABLE_ON);
        f(SCREEN_ON);
        f(FLUX_OUTPUT_ON);
        f(FLUX_FILE_ASCII);
        f(FLUX_FILE_BINARY);
        f(FLUX_ACCUMULATE_ON);
        f(TIMESTEP_LIMIT_COUNT_ON);
        f(NSELECTED_DERIVED_CONSTITUENTS);
        f(FLUX_INTERVAL_START);
        f(DERIVED_OUTPUT_SWITCH);
        f(SELECTED_DERIVED_CONSTITUENT_LIST);
        f(DERIVED_OUTPUT);
        f(FLUX_OUTPUT_SWITCH);
        f(FLUX_OUTPUT_LIST);
        f(CONSTITUENT_OUTPUT_SWITCH);
        f(CONSTITUENT_OUTPUT);
        f(TIME_SERIES_CONSTITUENT_TEXT);
        f(CONSTITUENT_GRAPH_SWITCH);
        f(CONSTITUENT_GRAPH_MIN);
        f(CONSTITUENT_GRAPH_MAX);
        f(CONSTITUENT_GRAPH_ON);
        f(CONSTITUENT_GRAPH_LABEL);
        f(CONSTITUENT_GRAPH_SCALE);
        f(WITHDRAWAL_OUTPUT_CONCENTRATION_TEXT);
        f(TIME_SERIES_DERIVED_TEXT);
        f(DERIVED_GRAPH_SWITCH);
        f(DERIVED_GRAPH_MIN);
        f(DERIVED_GRAPH_MAX);
        f(DERIVED_GRAPH_ON);
        f(WITHDRAWAL_OUTPUT_DERIVED_WORK);
        f(DERIVED_GRAPH_LABEL);
        f(DERIVED_GRAPH_SCALE);
        f(WITHDRAWAL_OUTPUT_DERIVED_TEXT);
        f(TIME_SERIES_EPIPHYTON_TEXT);
        f(HYDRODYNAMIC_GRAPH_SWITCH);
        f(HYDRODYNAMIC_GRAPH_MIN);
        f(HYDRODYNAMIC_GRAPH_MAX);
        f(HYDRODYNAMIC_GRAPH_ON);
        f(HYDRODYNAMIC_GRAPH_LABEL);
        f(HYDRODYNAMIC_GRAPH_FORMAT);
        f(WITHDRAWAL_OUTPUT_FLOW);
        f(WITHDRAWAL_OUTPUT_TEMPERATURE);
        f(WITHDRAWAL_OUTPUT_CONCENTRATION);
        f(WITHDRAWAL_OUTPUT_DERIVED);
        f(TABLE_SEGMENT_LABEL);
        f(KINETIC_FLUX_LABEL);
        f(GRID_PRINT_TEXT);
        f(TABLE_TEXT);
        f(PROFILE_SEGMENT);
        f(SNAPSHOT_SEGMENT);
        f(TABLE_SEGMENT);
        f(SNAPSHOT_ACTIVE_SEGMENT);
        f(EPIPHYTON_OUTPUT_SWITCH);
        f(EPIPHYTON_OUTPUT);
        f(EPIPHYTON_LIMIT_TEXT);
        f(ALGAL_LIMIT_TEXT);
        f(HYDRODYNAMIC_OUTPUT);
        f(HYDRODYNAMIC_OUTPUT_SWITCH);
        f(ALGAL_LIMIT_OUTPUT);
        f(GRAPH_NAME_LENGTH);
        f(TIME_SERIES_SEGMENT);
        f(TIME_SERIES_DEPTH);
        f(WITHDRAWAL_OUTPUT_SEGMENT);
    }

    // Allocates every array above, except the location lists and the
    // withdrawal-output results, with extents from d.
    void allocate(const Dimensions& d);
};

}  // namespace hs
